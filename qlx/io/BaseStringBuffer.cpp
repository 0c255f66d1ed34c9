// The BaseString operations that work on BaseBuffer: they live with the
// buffer so that the core does not depend on the stream classes.
#include <cstring>

#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

BaseString::BaseString(const BaseBuffer* buffer) : BaseString()
{
    if (buffer && buffer->length())
        std::memcpy(setLength(buffer->length()), buffer->bytes(), buffer->length());
}

BaseString* BaseString::stringWithContentsOfFile() const
{
    BaseBuffer buffer;
    if (!buffer.readFile(this))
        return nullptr;
    return new (0) BaseString(&buffer);
}
