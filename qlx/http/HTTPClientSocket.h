// HTTPClientSocket, the connection of the socket HTTP client: a TCP socket
// whose every wait also ends by a deadline, so that one exchange lasts no
// longer than its time limit however a server doles out its bytes (each
// wait alone is bounded, but a byte now and then would pass every one).
// Time is read from the clock of body paces (HTTPBodyPace::now), which
// tests replace.
#pragma once

#include <cstdint>

#include "qlx/net/IOSocketTCP.h"

class HTTPClientSocket : public IOSocketTCP {
public:
    // Monotonic seconds after which reads and writes fail at once, the
    // socket left open (as when a wait runs out); 0, the default: none.
    void setDeadline(double deadline) { deadline_ = deadline; }

    [[nodiscard]] bool readWithTimeout(void* destination, uint32_t& count, int32_t timeout) override;
    [[nodiscard]] bool readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout) override;
    [[nodiscard]] bool writeWithTimeout(const void* source, uint32_t count, int32_t timeout) override;

private:
    // The wait left before the deadline, at most `timeout`; false once the
    // deadline has passed.
    bool waitBeforeDeadline(int32_t timeout, int32_t& wait) const;

    double deadline_ = 0;
};
