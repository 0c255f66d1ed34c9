#include "platform/foundation/NSData.h"

#include <functional>

NSData::NSData(std::string bytes) : bytes_(std::move(bytes)) {}

Ref<NSData> NSData::dataWithBytes(const void* bytes, std::size_t length)
{
    return Ref<NSData>(new NSData(length ? std::string(static_cast<const char*>(bytes), length) : std::string()));
}

bool NSData::isEqual(const NSObject* other) const
{
    const auto* data = dynamic_cast<const NSData*>(other);
    return data && data->bytes_ == bytes_;
}

std::size_t NSData::hash() const
{
    return std::hash<std::string>{}(bytes_);
}
