#include "pelindor/sensors/MessageBuffer.h"

MessageBuffer::MessageBuffer(uint8_t boundary, std::size_t capacity) : boundary_(boundary), capacity_(capacity) {}

void MessageBuffer::append(const void* bytes, std::size_t length)
{
    bytes_.append(static_cast<const char*>(bytes), length);
    if (bytes_.size() > capacity_) {
        const std::size_t excess = bytes_.size() - capacity_;
        bytes_.erase(0, excess);
        dropped_ += excess;
    }
}

std::optional<std::string> MessageBuffer::nextMessage()
{
    const char boundary = static_cast<char>(boundary_);
    std::size_t start = 0;
    if (!bytes_.empty() && bytes_[0] == boundary)
        start = 1;
    if (start >= bytes_.size())
        return std::nullopt;
    const std::size_t end = bytes_.find(boundary, start);
    if (end == std::string::npos)
        return std::nullopt;
    std::string frame = bytes_.substr(start, end - start);
    bytes_.erase(0, end + 1);
    return frame;
}
