/*
 * Checks the limit before BaseBuffer appends, so a refused write stores nothing.
 */
#include "qlx/http/HTTPAnswerBuffer.h"

HTTPAnswerBuffer::HTTPAnswerBuffer(int64_t limit) : limit_(limit) {}

bool HTTPAnswerBuffer::write(const void* source, uint32_t count)
{
    // Summed in 64 bits, as a 32-bit sum could wrap below the limit.
    if (static_cast<int64_t>(length()) + count > limit_) {
        overLimit_ = true;
        return false;
    }
    return BaseBuffer::write(source, count);
}
