// IOPacketProducer, a stream that carries bytes between two threads as
// packets in a bounded queue.
//
// Used one of two ways, never both on one producer:
//   - outbound: one thread writes; every full packet, and the pending bytes at
//     each flush, go into the queue; another thread takes them with nextPacket;
//   - inbound: one thread queues received packets with pushPacket; another
//     reads the bytes in order.
// Waiting (a full queue, an empty one) polls every millisecond and gives up
// once the producer is closed. tell, seek and size are the stream defaults.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "qlx/io/IOAbstract.h"

class BaseBuffer;
class BaseQueue;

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
    // readers fail once the queue is empty, and waiting threads give up
    // within a millisecond. True.
    [[nodiscard]] bool close() override;

    // The oldest queued packet, owned by the current pool, without waiting;
    // null when none is queued or the producer is closed.
    BaseBuffer* nextPacket();
    // Queues a received packet, waiting while the queue is full and the
    // producer open. False, with nothing queued, for null, for a packet longer
    // than the packet size, or when the producer was closed while waiting.
    [[nodiscard]] bool pushPacket(BaseBuffer* packet);

    uint32_t packetsPushed() const { return packetsPushed_; }
    uint32_t packetsTaken() const { return packetsTaken_; }
    uint32_t packetsReceived() const { return packetsReceived_; }

private:
    // Offers the packet until the queue takes it or the producer is closed.
    bool offer(BaseBuffer* packet);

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
};
