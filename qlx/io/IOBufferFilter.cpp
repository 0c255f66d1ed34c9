/*
 * Copies between the caller and two independent buffers, turning to the wrapped stream to refill,
 * to send pending bytes or to bypass a buffer. Reading drains the read buffer from its cursor
 * before refilling it. Writing appends behind the pending bytes, and that count drops to 0 only
 * after the wrapped stream took them, so a failed send loses none.
 */
#include "qlx/io/IOBufferFilter.h"

#include <algorithm>
#include <cstring>

IOBufferFilter::IOBufferFilter(IOAbstract* stream, uint32_t readSize, uint32_t writeSize)
    : IOFilter(stream),
      readBuffer_(std::make_unique<uint8_t[]>(readSize)),
      writeBuffer_(std::make_unique<uint8_t[]>(writeSize)),
      readSize_(readSize),
      writeSize_(writeSize)
{
}

bool IOBufferFilter::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    auto* out = static_cast<uint8_t*>(destination);
    const uint32_t wanted = count;
    uint32_t served = 0;
    for (;;) {
        if (readAvailable_) {
            uint32_t n = std::min(wanted - served, readAvailable_);
            std::memcpy(out + served, readBuffer_.get() + readCursor_, n);
            readCursor_ += n;
            readAvailable_ -= n;
            served += n;
            if (served == wanted)
                return true;
        }
        uint32_t missing = wanted - served;
        if (missing >= readSize_) {
            // readWrapped answers 0 on failure, so bytes already copied from the buffer still make
            // the call succeed.
            count = served + readWrapped(out + served, missing);
            return count != 0;
        }
        // The buffer is empty here, so the refill overwrites nothing unread.
        uint32_t got = readWrapped(readBuffer_.get(), readSize_);
        if (got == 0) {
            count = served;
            return served != 0;
        }
        readCursor_ = 0;
        readAvailable_ = got;
    }
}

bool IOBufferFilter::write(const void* source, uint32_t count)
{
    if (count == 0)
        return true;
    auto* in = static_cast<const uint8_t*>(source);
    for (;;) {
        // The test for 0 matters with a write size of 0, where an empty buffer would count as full
        // and send a zero-byte write.
        if (writePending_ != 0 && writePending_ == writeSize_) {
            if (!stream_->write(writeBuffer_.get(), writeSize_))
                return false;
            writePending_ = 0;
        }
        // Only with nothing pending may bytes bypass the buffer, or they
        // would overtake the ones still in it.
        if (writePending_ == 0 && count >= writeSize_)
            return stream_->write(in, count);
        // At least 1 here: a full buffer was sent above, and an empty one is larger than count.
        // The loop therefore ends.
        uint32_t n = std::min(count, writeSize_ - writePending_);
        std::memcpy(writeBuffer_.get() + writePending_, in, n);
        writePending_ += n;
        in += n;
        count -= n;
        if (count == 0)
            return true;
    }
}

bool IOBufferFilter::flush()
{
    if (!stream_->write(writeBuffer_.get(), writePending_))
        return false;
    writePending_ = 0;
    return stream_->flush();
}
