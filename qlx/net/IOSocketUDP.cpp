/*
 * Creates a datagram socket that is bound at once and receives datagrams along with their sender.
 * A timed receive first waits for the descriptor and then hands over to receiveFrom, which makes
 * the system call. Each of the two takes ioLock_ shared for its own step only, and connected_
 * records whether the latest traffic arrived in time.
 */
#include "qlx/net/IOSocketUDP.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/diagnostics/Diagnostics.h"

const char* IOSocketUDP::serviceProtocol() const
{
    return "_udp";
}

bool IOSocketUDP::createSocket()
{
    // IPv4 only: the address block and the sender texts are IPv4 throughout.
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.net", "listener: socket: %s", std::strerror(errno));
        dropDescriptor();
        return false;
    }
    sockaddr_in address;
    int error = EADDRNOTAVAIL;  // a host that names no IPv4 address
    if (addressFromHost(address)) {
        if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            adoptDescriptor(descriptor);
            return true;
        }
        // Saved at once, since the calls that follow may change errno.
        error = errno;
    }
    Diagnostics::reportFormat(Diagnostics::Level::error, "qlx.net", "listener: bind: %s", std::strerror(error));
    ::close(descriptor);
    dropDescriptor();
    return false;
}

bool IOSocketUDP::receiveFrom(char* senderAddress, uint16_t& senderPort, void* destination, uint32_t& size)
{
    std::shared_lock<std::shared_mutex> io(ioLock_);
    sockaddr_in sender {};
    socklen_t length = sizeof sender;
    ssize_t got = -1;
    if (descriptor_.isValid()) {
        // A signal can interrupt the call before a datagram arrives, which is no failure, so it is
        // tried again.
        do {
            got = recvfrom(descriptor_.get(), destination, size, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        } while (got < 0 && errno == EINTR);
    }
    // Every datagram has an IPv4 sender; a wake-up without one is the socket
    // being shut down under the receive.
    if (got < 0 || length < sizeof sender) {
        size = 0;
        return false;
    }
    if (senderAddress && !inet_ntop(AF_INET, &sender.sin_addr, senderAddress, INET_ADDRSTRLEN))
        senderAddress[0] = '\0';
    senderPort = ntohs(sender.sin_port);
    // An empty datagram is valid: the result is true with a size of 0, so callers must go by the
    // return value.
    size = static_cast<uint32_t>(got);
    connected_.store(true, std::memory_order_release);
    return true;
}

bool IOSocketUDP::receiveFromWithTimeout(char* senderAddress, uint16_t& senderPort, void* destination,
                                         uint32_t& size, int32_t timeout)
{
    int events;
    {
        // The lock ends with this block, because receiveFrom locks again and a thread must not
        // lock a std::shared_mutex it already holds.
        std::shared_lock<std::shared_mutex> io(ioLock_);
        events = descriptor_.isValid() ? waitForDescriptor(descriptor_.get(), POLLIN | POLLPRI, timeout) : -1;
    }
    if (events <= 0) {
        connected_.store(false, std::memory_order_release);
        size = 0;
        return false;
    }
    // Woken, but not by a datagram. This fails as well, yet leaves connected_ as it was.
    if (!(events & POLLIN)) {
        size = 0;
        return false;
    }
    return receiveFrom(senderAddress, senderPort, destination, size);
}
