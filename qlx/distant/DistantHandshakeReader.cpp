/*
 * Lets successive socket reads share one deadline, fixed at construction: each read gives the
 * socket only the time that remains and fails without touching it once none is left.
 */
#include "qlx/distant/DistantHandshakeReader.h"

#include "qlx/net/IOSocketAbstract.h"

DistantHandshakeReader::DistantHandshakeReader(IOSocketAbstract* socket, int32_t seconds)
    : socket_(socket), deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds))
{
}

bool DistantHandshakeReader::read(void* destination, uint32_t& count)
{
    using namespace std::chrono;
    const auto left = deadline_ - steady_clock::now();
    if (left <= steady_clock::duration::zero())
        return false;
    // The socket waits in whole seconds: the last wait is rounded up.
    const auto seconds = duration_cast<std::chrono::seconds>(left + std::chrono::seconds(1) - nanoseconds(1));
    // With 2.3 seconds left the socket gets 3, with exactly 2 it gets 2; it is at least 1, since
    // nothing left has returned above.
    return socket_->readAvailableWithTimeout(destination, count, static_cast<int32_t>(seconds.count()));
}

bool DistantHandshakeReader::write(const void*, uint32_t)
{
    return false;
}
