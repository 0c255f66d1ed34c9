#include "qlx/io/IOPacketProducer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseQueue.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOPacketSignal.h"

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
    (void)offer(packet, packetsPushed_);
    release(packet);
    packetLength_ = 0;
    return true;
}

BaseBuffer* IOPacketProducer::nextPacket()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_)
        return nullptr;
    auto* packet = static_cast<BaseBuffer*>(queue_->pop());
    if (packet) {
        ++packetsTaken_;
        notifyChange(lock, false);
    }
    return packet;
}

void IOPacketProducer::waitUntilTaken()
{
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return !open_ || packetsTaken_ >= packetsPushed_; });
}

void IOPacketProducer::setSignal(std::shared_ptr<IOPacketSignal> signal)
{
    std::lock_guard<std::mutex> guard(lock_);
    signal_ = std::move(signal);
}

// ---- inbound ----------------------------------------------------------------------

bool IOPacketProducer::pushPacket(BaseBuffer* packet)
{
    // The reader copies a packet into its own block of the packet size.
    return packet && packet->length() <= packetSize_ && offer(packet, packetsReceived_);
}

bool IOPacketProducer::read(void* destination, uint32_t& count)
{
    if (count == 0)
        return true;
    // An empty packet leaves the current one used up: take the next.
    while (readOffset_ == packetLength_) {
        BaseAutoreleasePool pool;
        BaseBuffer* packet = nullptr;
        {
            std::unique_lock<std::mutex> lock(lock_);
            // Packets queued before a close are still served.
            changed_.wait(lock, [&] { return (packet = static_cast<BaseBuffer*>(queue_->pop())) || !open_; });
            if (!packet) {
                count = 0;
                return false;
            }
            notifyChange(lock, false);
        }
        std::memcpy(packet_.get(), packet->bytes(), packet->length());
        packetLength_ = packet->length();
        readOffset_ = 0;
    }
    count = std::min(count, packetLength_ - readOffset_);
    std::memcpy(destination, packet_.get() + readOffset_, count);
    readOffset_ += count;
    return true;
}

// ---- both -------------------------------------------------------------------------

bool IOPacketProducer::close()
{
    std::unique_lock<std::mutex> lock(lock_);
    open_ = false;
    notifyChange(lock, true);
    return true;
}

bool IOPacketProducer::offer(BaseBuffer* packet, std::atomic<uint32_t>& counter)
{
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [&] { return !open_ || queue_->push(packet); });
    if (!open_)
        return false;
    ++counter;
    notifyChange(lock, true);
    return true;
}

void IOPacketProducer::notifyChange(std::unique_lock<std::mutex>& lock, bool tellSignal)
{
    std::shared_ptr<IOPacketSignal> signal = tellSignal ? signal_ : nullptr;
    lock.unlock();
    changed_.notify_all();
    if (signal)
        signal->notify();
}
