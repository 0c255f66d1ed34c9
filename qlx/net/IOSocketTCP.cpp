/*
 * Supplies the stream-specific parts of a socket: how its descriptor is created, which protocol it
 * is announced under and what object stands for an accepted client.
 */
#include "qlx/net/IOSocketTCP.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <mutex>
#include <shared_mutex>

namespace {

constexpr int kBufferSize = 524288;

}  // namespace

IOSocketTCP::IOSocketTCP()
{
    readsAhead_ = true;
}

IOSocketTCP* IOSocketTCP::newSocket()
{
    return new IOSocketTCP();
}

const char* IOSocketTCP::serviceProtocol() const
{
    return "_tcp";
}

bool IOSocketTCP::createSocket()
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        dropDescriptor();
        return false;
    }
    const int reuse = 1;
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // Both sizes are set before the descriptor is connected or listens, because TCP settles its
    // window scaling during the handshake.
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &kBufferSize, sizeof kBufferSize);
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &kBufferSize, sizeof kBufferSize);
    adoptDescriptor(descriptor);
    return true;
}

bool IOSocketTCP::setNoDelay(bool noDelay)
{
    // Held shared, so it can run beside other holders of the shared lock.
    std::shared_lock<std::shared_mutex> io(ioLock_);
    const int value = noDelay ? 1 : 0;
    return descriptor_.isValid() &&
           setsockopt(descriptor_.get(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}
