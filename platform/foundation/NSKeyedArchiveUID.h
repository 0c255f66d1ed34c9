#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// The reference value of binary property lists: a keyed archive names its
// objects by their index in "$objects" with it.
class NSKeyedArchiveUID : public NSObject {
public:
    static Ref<NSKeyedArchiveUID> uidWithValue(uint32_t value);

    uint32_t value() const noexcept { return value_; }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    explicit NSKeyedArchiveUID(uint32_t value) : value_(value) {}

    uint32_t value_;
};
