/*
 * Runs the IOFilter version of an operation and passes its result through one of two checks that
 * throw or hand it back. The calls must stay qualified with IOFilter, since a plain call would
 * enter the same override again without end.
 */
#include "qlx/io/IOExceptionFilter.h"

#include "qlx/io/IOException.h"

namespace {

bool succeeded(bool result)
{
    if (!result)
        throw new IOException();
    return true;
}

// Zero passes, as it is a valid position and size.
int64_t available(int64_t value)
{
    if (value < 0)
        throw new IOException();
    return value;
}

}  // namespace

IOExceptionFilter::IOExceptionFilter(IOAbstract* stream) : IOFilter(stream) {}

bool IOExceptionFilter::read(void* destination, uint32_t& count)
{
    return succeeded(IOFilter::read(destination, count));
}

bool IOExceptionFilter::write(const void* source, uint32_t count)
{
    return succeeded(IOFilter::write(source, count));
}

bool IOExceptionFilter::flush()
{
    return succeeded(IOFilter::flush());
}

bool IOExceptionFilter::close()
{
    return succeeded(IOFilter::close());
}

int64_t IOExceptionFilter::tell()
{
    return available(IOFilter::tell());
}

bool IOExceptionFilter::seek(int64_t position)
{
    return succeeded(IOFilter::seek(position));
}

int64_t IOExceptionFilter::size()
{
    return available(IOFilter::size());
}
