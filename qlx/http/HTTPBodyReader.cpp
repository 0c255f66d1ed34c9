/*
 * Hands out a message body in the pieces that arrive, stopping at the announced length, at a
 * failed wait or when the shared pace refuses an arrival.
 */
#include "qlx/http/HTTPBodyReader.h"

#include <algorithm>

#include "qlx/http/HTTPBodyPace.h"

#include "qlx/net/IODriverAbstract.h"

HTTPBodyReader::HTTPBodyReader(IODriverAbstract* connection, int64_t length, int32_t timeLimit,
                               std::shared_ptr<HTTPBodyPace> pace)
    : connection_(retain(connection)), remaining_(length < 0 ? -1 : length), timeLimit_(timeLimit), pace_(std::move(pace))
{
}

HTTPBodyReader::~HTTPBodyReader()
{
    release(connection_);
}

bool HTTPBodyReader::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    if (remaining_ == 0 || !connection_) {
        count = 0;
        return false;
    }
    if (remaining_ > 0)
        count = static_cast<uint32_t>(std::min<int64_t>(count, remaining_));
    bool got = connection_->readAvailableWithTimeout(destination, count, timeLimit_);
    // A failed read on an open connection counts as a timeout, on a closed one it does not; a
    // successful read clears the flag.
    timedOut_ = !got && connection_->isConnected();
    if (!got)
        count = 0;
    // Counted before the pace is asked, so both counters match what has left the connection even
    // when the block is withheld.
    consumed_ += count;
    if (remaining_ > 0)
        remaining_ -= count;
    if (got && pace_ && !pace_->record(count)) {
        // What arrived is taken off the connection but not handed on: the
        // body is cut off here.
        timedOut_ = true;
        count = 0;
        got = false;
    }
    return got;
}

bool HTTPBodyReader::write(const void*, uint32_t)
{
    return false;
}

const char* HTTPBodyReader::className() const
{
    return "HTTPBodyReader";
}
