#include "qlx/io/IOPacketProducer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseQueue.h"
#include "qlx/io/BaseBuffer.h"

namespace {

void waitOneMillisecond()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

IOPacketProducer::IOPacketProducer(uint32_t packetSize, uint32_t maximumCount)
    : IOAbstract(),
      packetSize_(std::max<uint32_t>(packetSize, 1)),
      queue_(new BaseQueue(maximumCount)),
      packet_(std::make_unique<uint8_t[]>(packetSize_))
{
}

IOPacketProducer::~IOPacketProducer()
{
    release(queue_);
}

// ---- outbound ---------------------------------------------------------------------

bool IOPacketProducer::write(const void* source, uint32_t count)
{
    if (!open_)
        return false;
    auto* in = static_cast<const uint8_t*>(source);
    while (count) {
        uint32_t n = std::min(count, packetSize_ - packetLength_);
        std::memcpy(packet_.get() + packetLength_, in, n);
        packetLength_ += n;
        in += n;
        count -= n;
        if (packetLength_ == packetSize_)
            // Flushing a full packet queues it (or drops it once closed, seen below).
            (void)flush();
        if (!open_)
            return false;
    }
    return true;
}

bool IOPacketProducer::flush()
{
    if (packetLength_ == 0)
        return true;
    auto* packet = new BaseBuffer(packet_.get(), packetLength_);
    if (offer(packet))
        ++packetsPushed_;
    release(packet);
    packetLength_ = 0;
    return true;
}

BaseBuffer* IOPacketProducer::nextPacket()
{
    if (!open_)
        return nullptr;
    auto* packet = static_cast<BaseBuffer*>(queue_->pop());
    if (packet)
        ++packetsTaken_;
    return packet;
}

// ---- inbound ----------------------------------------------------------------------

bool IOPacketProducer::pushPacket(BaseBuffer* packet)
{
    // The reader copies a packet into its own block of the packet size.
    if (!packet || packet->length() > packetSize_ || !offer(packet))
        return false;
    ++packetsReceived_;
    return true;
}

bool IOPacketProducer::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    // An empty packet leaves the current one used up: take the next.
    while (readOffset_ == packetLength_) {
        // Read before looking at the queue: packets queued before a close
        // are then still served.
        bool wasOpen = open_;
        BaseAutoreleasePool pool;
        if (auto* packet = static_cast<BaseBuffer*>(queue_->pop())) {
            std::memcpy(packet_.get(), packet->bytes(), packet->length());
            packetLength_ = packet->length();
            readOffset_ = 0;
        } else if (!wasOpen) {
            count = 0;
            return false;
        } else {
            waitOneMillisecond();
        }
    }
    count = std::min(count, packetLength_ - readOffset_);
    std::memcpy(destination, packet_.get() + readOffset_, count);
    readOffset_ += count;
    return true;
}

// ---- both -------------------------------------------------------------------------

bool IOPacketProducer::close()
{
    open_ = false;
    return true;
}

bool IOPacketProducer::offer(BaseBuffer* packet)
{
    while (!queue_->push(packet)) {
        if (!open_)
            return false;
        waitOneMillisecond();
    }
    return true;
}
