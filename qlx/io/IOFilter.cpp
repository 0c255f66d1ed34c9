/*
 * Hands each operation to the wrapped stream and returns its answer as it is, with no position or
 * data of its own. Derived filters override what they change.
 */
#include "qlx/io/IOFilter.h"

IOFilter::IOFilter(IOAbstract* stream) : IOAbstract(), stream_(retain(stream)) {}

IOFilter::~IOFilter()
{
    // Gives back the reference without flushing or closing the stream.
    release(stream_);
}

bool IOFilter::read(void* destination, uint32_t& count)
{
    return stream_->read(destination, count);
}

bool IOFilter::write(const void* source, uint32_t count)
{
    return stream_->write(source, count);
}

bool IOFilter::flush()
{
    return stream_->flush();
}

bool IOFilter::close()
{
    return stream_->close();
}

int64_t IOFilter::tell()
{
    return stream_->tell();
}

bool IOFilter::seek(int64_t position)
{
    return stream_->seek(position);
}

int64_t IOFilter::size()
{
    return stream_->size();
}

uint32_t IOFilter::readWrapped(void* destination, uint32_t count)
{
    uint32_t got = count;
    // Success with no byte needs no test, as got is then already 0.
    if (!stream_->read(destination, got) || got > count)
        return 0;
    return got;
}
