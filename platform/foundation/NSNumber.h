#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A double, integer or boolean value. Numbers compare by value across kinds
// (1, 1.0 and YES are equal and hash alike), so they work as dictionary keys.
class NSNumber final : public NSObject {
public:
    enum class Kind { Double, Integer, Bool };

    static Ref<NSNumber> numberWithDouble(double value);
    static Ref<NSNumber> numberWithLongLong(long long value);
    static Ref<NSNumber> numberWithBool(bool value);

    Kind kind() const noexcept { return kind_; }
    double doubleValue() const noexcept;
    // A double is truncated toward zero and saturates at the integer range; NaN reads as 0.
    long long longLongValue() const noexcept;
    bool boolValue() const noexcept;

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    NSNumber(Kind kind, double doubleValue, long long integerValue);

    const Kind kind_;
    const double double_;      // Double kind
    const long long integer_;  // Integer and Bool kinds
};
