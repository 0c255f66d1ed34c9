#include "qlx/net/IOSocketTCP.h"

#include <sys/socket.h>

namespace {

constexpr int kBufferSize = 524288;

}  // namespace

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
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &kBufferSize, sizeof kBufferSize);
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &kBufferSize, sizeof kBufferSize);
    adoptDescriptor(descriptor);
    return true;
}
