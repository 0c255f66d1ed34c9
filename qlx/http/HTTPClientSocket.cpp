/*
 * Shortens the time limit of each read and write to what is left before the deadline, then leaves
 * the transfer to IOSocketTCP. Once the deadline has passed, the base class is not called and the
 * read count becomes 0.
 */
#include "qlx/http/HTTPClientSocket.h"

#include <algorithm>
#include <cmath>

#include "qlx/http/HTTPBodyPace.h"

bool HTTPClientSocket::waitBeforeDeadline(int32_t timeout, int32_t& wait) const
{
    wait = timeout;
    if (deadline_ <= 0)
        return true;
    // With 1.3 s left and a timeout of 30, the wait is 2 s; rounding down would give 1 and end the
    // wait early.
    const double left = deadline_ - HTTPBodyPace::now();
    if (left <= 0)
        return false;
    // Socket time limits are whole seconds: the last wait may end up to one
    // second after the deadline, never more.
    wait = static_cast<int32_t>(std::min<double>(timeout, std::ceil(left)));
    return true;
}

bool HTTPClientSocket::readWithTimeout(void* destination, uint32_t& count, int32_t timeout)
{
    int32_t wait = 0;
    if (!waitBeforeDeadline(timeout, wait)) {
        count = 0;
        return false;
    }
    return IOSocketTCP::readWithTimeout(destination, count, wait);
}

bool HTTPClientSocket::readAvailableWithTimeout(void* destination, uint32_t& count, int32_t timeout)
{
    int32_t wait = 0;
    if (!waitBeforeDeadline(timeout, wait)) {
        count = 0;
        return false;
    }
    return IOSocketTCP::readAvailableWithTimeout(destination, count, wait);
}

bool HTTPClientSocket::writeWithTimeout(const void* source, uint32_t count, int32_t timeout)
{
    int32_t wait = 0;
    return waitBeforeDeadline(timeout, wait) && IOSocketTCP::writeWithTimeout(source, count, wait);
}
