#include "qlx/io/IOReadAhead.h"

#include <pthread.h>

#include <algorithm>
#include <memory>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOPacketProducer.h"

IOReadAhead::IOReadAhead(IOAbstract* source, uint32_t chunkSize, uint32_t queuedChunks)
    : IOAbstract(),
      source_(retain(source)),
      chunkSize_(std::max<uint32_t>(chunkSize, 1)),
      chunks_(new IOPacketProducer(chunkSize_, queuedChunks)),
      thread_(&IOReadAhead::readSource, this)
{
}

IOReadAhead::~IOReadAhead()
{
    (void)chunks_->close();
    thread_.join();
    release(chunks_);
    release(source_);
}

void IOReadAhead::readSource()
{
    (void)pthread_setname_np(pthread_self(), "IOReadAhead");
    const std::unique_ptr<uint8_t[]> scratch = std::make_unique<uint8_t[]>(chunkSize_);
    for (;;) {
        BaseAutoreleasePool pool;
        uint32_t count = chunkSize_;
        if (!source_->read(scratch.get(), count) || count == 0 || count > chunkSize_ ||
            !chunks_->pushPacket(new (0) BaseBuffer(scratch.get(), count)))
            break;
    }
    // What was queued is still served; then reads fail.
    (void)chunks_->close();
}

bool IOReadAhead::read(void* destination, uint32_t& count)
{
    return chunks_->read(destination, count);
}

bool IOReadAhead::write(const void*, uint32_t)
{
    return false;
}

bool IOReadAhead::close()
{
    return chunks_->close();
}
