// IOReadAhead, a stream read ahead of its consumer on a thread of its own.
//
// The thread reads the source in reads of at most a chunk and queues what
// each one delivers; `read` serves those bytes in order. The source's own work
// (inflating compressed bytes, say) then overlaps with what the consumer does
// with the bytes. A source that waits in a read until the whole request is
// filled would hold back bytes the consumer needs now: it must deliver what
// it has (IOGzipFilter::setReadsWhatIsReady).
//
// The source ends the reading when a read of it fails; its owner makes it fail
// (closes what it reads from) before this stream is destroyed, since the
// destructor waits for the thread. Reading only, by one consumer thread.
#pragma once

#include <cstdint>
#include <thread>

#include "qlx/io/IOAbstract.h"

class IOPacketProducer;

class IOReadAhead : public IOAbstract {
public:
    // Starts reading the source (retained) at once; at most queuedChunks
    // chunks wait for the consumer.
    IOReadAhead(IOAbstract* source, uint32_t chunkSize, uint32_t queuedChunks);
    ~IOReadAhead() override;

    IOReadAhead(const IOReadAhead&) = delete;
    IOReadAhead& operator=(const IOReadAhead&) = delete;

    // The source's bytes in order, waiting while none is queued; false once
    // the source failed and every byte it delivered was served, or once closed.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // Always false: this stream only reads.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // Stops serving: a waiting read gives up, and the thread stops once its
    // read of the source returns. True.
    [[nodiscard]] bool close() override;

private:
    void readSource();

    IOAbstract* source_;
    uint32_t chunkSize_;
    IOPacketProducer* chunks_;
    std::thread thread_;
};
