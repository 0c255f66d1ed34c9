#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// An immutable copy of a run of bytes.
class NSData : public NSObject {
public:
    static Ref<NSData> dataWithBytes(const void* bytes, std::size_t length);

    const void* bytes() const noexcept { return bytes_.data(); }
    std::size_t length() const noexcept { return bytes_.size(); }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;

private:
    explicit NSData(std::string bytes);

    const std::string bytes_;
};
