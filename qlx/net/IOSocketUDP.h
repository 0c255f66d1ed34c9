// IOSocketUDP, an IPv4 datagram socket, bound to its port (on its host, or
// on every interface without one) as soon as setAddress creates it, and read
// with receiveFromWithTimeout.
#pragma once

#include "qlx/net/IOSocketAbstract.h"

class IOSocketUDP : public IOSocketAbstract {
public:
    // "_udp".
    const char* serviceProtocol() const override;
    // Creates the socket and binds it; on failure writes "listener: socket"
    // or "listener: bind" with the system's error text to the error output.
    [[nodiscard]] bool createSocket() override;

    // One datagram of at most `size` bytes (longer ones are cut). On success
    // the sender's dotted address goes into senderAddress when given (room
    // for INET_ADDRSTRLEN bytes), its port into senderPort, the datagram's
    // length into size, and the socket counts as connected. On failure size
    // becomes 0.
    [[nodiscard]] bool receiveFrom(char* senderAddress, uint16_t& senderPort, void* destination, uint32_t& size);
    // Waits at most `timeout` seconds for a datagram, then receiveFrom. Out
    // of time or a failed wait: the socket no longer counts as connected.
    [[nodiscard]] bool receiveFromWithTimeout(char* senderAddress, uint16_t& senderPort, void* destination,
                                              uint32_t& size, int32_t timeout);
};
