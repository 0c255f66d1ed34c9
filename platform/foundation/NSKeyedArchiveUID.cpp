#include "platform/foundation/NSKeyedArchiveUID.h"

Ref<NSKeyedArchiveUID> NSKeyedArchiveUID::uidWithValue(uint32_t value)
{
    return Ref<NSKeyedArchiveUID>(new NSKeyedArchiveUID(value));
}

bool NSKeyedArchiveUID::isEqual(const NSObject* other) const
{
    const auto* uid = dynamic_cast<const NSKeyedArchiveUID*>(other);
    return uid && uid->value_ == value_;
}

std::size_t NSKeyedArchiveUID::hash() const { return value_; }

std::string NSKeyedArchiveUID::description() const { return "<CF$UID " + std::to_string(value_) + ">"; }
