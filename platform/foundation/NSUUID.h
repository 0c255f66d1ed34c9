#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// A universally unique identifier: 16 random bytes from the system's
// generator, marked as version 4, variant 1 (RFC 4122).
class NSUUID : public NSObject {
public:
    static Ref<NSUUID> UUID();

    // 36 characters, upper-case hexadecimal digits in the groups 8-4-4-4-12.
    Ref<NSString> UUIDString() const;
    const std::array<uint8_t, 16>& bytes() const noexcept { return bytes_; }

private:
    explicit NSUUID(const std::array<uint8_t, 16>& bytes);

    const std::array<uint8_t, 16> bytes_;
};
