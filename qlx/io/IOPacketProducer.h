// IOPacketProducer, a stream that carries bytes between two threads as
// packets in a bounded queue.
//
// Used one of two ways, never both on one producer:
//   - outbound: one thread writes; every full packet, and the pending bytes at
//     each flush, go into the queue; another thread takes them with nextPacket;
//   - inbound: one thread queues received packets with pushPacket; another
//     reads the bytes in order.
// A thread waiting on a full or empty queue sleeps until a packet is queued
// or taken, or the producer closes. tell, seek and size are the stream
// defaults.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "qlx/io/IOAbstract.h"

class BaseBuffer;
class BaseQueue;
class IOPacketSignal;

class IOPacketProducer : public IOAbstract {
public:
    // maximumCount: the most packets queued at once, 0 for no limit. A packet
    // holds at least one byte (a size of 0 becomes 1).
    IOPacketProducer(uint32_t packetSize, uint32_t maximumCount);
    ~IOPacketProducer() override;

    IOPacketProducer(const IOPacketProducer&) = delete;
    IOPacketProducer& operator=(const IOPacketProducer&) = delete;

    // Delivers bytes of the current packet, taking the next queued one when it
    // is used up and waiting while none is queued. False once the producer is
    // closed and its queue emptied.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // Gathers bytes into packets, queuing each full one (see flush). False on
    // a closed producer, or when it was closed during the write.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // Queues the pending bytes as one packet, waiting while the queue is full;
    // a producer closed while waiting drops the packet. True.
    [[nodiscard]] bool flush() override;
    // Closes the producer: writes fail from now on, nextPacket answers null,
    // readers fail once the queue is empty, and waiting threads give up at
    // once. True.
    [[nodiscard]] bool close() override;

    // The oldest queued packet, owned by the current pool, without waiting;
    // null when none is queued or the producer is closed.
    BaseBuffer* nextPacket();
    // Queues a received packet, waiting while the queue is full and the
    // producer open. False, with nothing queued, for null, for a packet longer
    // than the packet size, or when the producer was closed while waiting.
    [[nodiscard]] bool pushPacket(BaseBuffer* packet);
    // Waits until every packet queued has been taken, or the producer closes.
    void waitUntilTaken();
    // Notified, outbound, whenever a packet is queued and when the producer
    // closes, so that a consumer of several producers can sleep until one
    // has something for it. Null for none.
    void setSignal(std::shared_ptr<IOPacketSignal> signal);

    uint32_t packetsPushed() const { return packetsPushed_; }
    uint32_t packetsTaken() const { return packetsTaken_; }
    uint32_t packetsReceived() const { return packetsReceived_; }

private:
    // Offers the packet until the queue takes it or the producer is closed;
    // counts it as pushed (outbound) or received (inbound) when taken.
    bool offer(BaseBuffer* packet, std::atomic<uint32_t>& counter);
    // Releases the lock and wakes the threads waiting on this producer, and
    // with `tellSignal` (a packet queued, the close) its signal too.
    void notifyChange(std::unique_lock<std::mutex>& lock, bool tellSignal);

    uint32_t packetSize_;
    BaseQueue* queue_;
    std::unique_ptr<uint8_t[]> packet_;
    // Writing: the pending bytes. Reading: the current packet's length.
    uint32_t packetLength_ = 0;
    uint32_t readOffset_ = 0;
    std::atomic<uint32_t> packetsPushed_{0};
    std::atomic<uint32_t> packetsTaken_{0};
    std::atomic<uint32_t> packetsReceived_{0};
    std::atomic<bool> open_{true};
    // Guards the queue's changes, the counters' and the close, so that a
    // waiter never misses the change it waits for.
    std::mutex lock_;
    std::condition_variable changed_;
    std::shared_ptr<IOPacketSignal> signal_;
};
