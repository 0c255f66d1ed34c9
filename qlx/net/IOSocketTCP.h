// IOSocketTCP, an IPv4 stream socket (see IOSocketAbstract).
#pragma once

#include "qlx/net/IOSocketAbstract.h"

class IOSocketTCP : public IOSocketAbstract {
public:
    // Reads ahead (see IOSocketAbstract).
    IOSocketTCP();

    // A new IOSocketTCP for an accepted connection, owned by the caller.
    IOSocketTCP* newSocket() override;
    // "_tcp".
    const char* serviceProtocol() const override;
    // A stream socket that reuses local addresses, with 512 KiB send and
    // receive buffers, and a zero-filled address block.
    [[nodiscard]] bool createSocket() override;

    // Small writes go out at once instead of waiting for the peer to
    // acknowledge earlier ones (TCP_NODELAY), for peers that answer each
    // message before sending the next. False without a descriptor.
    bool setNoDelay(bool noDelay);
};
