// DistantHandshakeReader, the read side of a socket with one deadline for the
// whole login exchange: each read waits at most until the deadline, so a peer
// that connects and then stays silent (or trickles bytes) gives up the
// thread in time. Writes are refused: replies go through the centre.
#pragma once

#include <chrono>
#include <cstdint>

#include "qlx/io/IOAbstract.h"

class IOSocketAbstract;

class DistantHandshakeReader : public IOAbstract {
public:
    // The socket is borrowed; the deadline is now + seconds.
    DistantHandshakeReader(IOSocketAbstract* socket, int32_t seconds);

    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    [[nodiscard]] bool write(const void* source, uint32_t count) override;

private:
    IOSocketAbstract* socket_;
    std::chrono::steady_clock::time_point deadline_;
};
