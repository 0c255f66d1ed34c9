// BaseNumber, a double, a 64-bit integer or a boolean,
// converting between them on read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseNumber : public BaseObject {
public:
    enum Kind : int32_t { kindDouble = 0, kindInteger = 1, kindBoolean = 2 };

    // Without a value: the double NaN.
    BaseNumber();
    explicit BaseNumber(double value);
    explicit BaseNumber(long long value);
    explicit BaseNumber(long value);
    // Sign-extended to kind 1.
    explicit BaseNumber(int value);
    // Zero-extended to kind 1.
    explicit BaseNumber(unsigned int value);
    explicit BaseNumber(bool value);
    BaseNumber(const BaseNumber& other);
    ~BaseNumber() override;

    BaseNumber& operator=(const BaseNumber&) = delete;

    void setDouble(double value);
    // Sign-extended to kind 1.
    void setInt(int value);
    void setBool(bool value);
    // Takes over the other's kind and whole value.
    void setNumber(const BaseNumber* other);

    // A boolean gives 0.0 or 1.0, an integer its conversion.
    double doubleValue() const;
    // A boolean 0 or 1, an integer its low 32 bits, a double truncated toward
    // zero (saturated; NaN gives 0).
    int intValue() const;
    // A boolean 0 or 1, an integer itself, a double truncated toward zero
    // (saturated; NaN gives 0).
    long long longLongValue() const;
    // Non-zero (NaN is true).
    bool boolValue() const;

    Kind kind() const { return kind_; }

    // Appends the quoted property-list text: "%.15g" for doubles, "%lli" for
    // integers, "true"/"false" for booleans, whatever the process locale.
    void appendNumberText(BaseString* target) const;

    // ---- virtual operations ---------------------------------------------------
    // A new number owned by the caller with the same kind and value (any depth).
    BaseNumber* copy(int depth) const override;
    bool isEqual(const BaseObject* other) const override;
    int compare(const BaseObject* other) const override;
    // The two 32-bit halves of the 8 value bytes XORed.
    uint32_t hash() const override;
    const char* className() const override;
    // The number text ("%.15g", "%lli", "true"/"false") in every format; JSON
    // writes infinities as "9e9999" / "-9e9999" and NaN as "null"; the XML
    // property list wraps it in "<real>", "<integer>" or "<true />" /
    // "<false />".
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;

private:
    static constexpr size_t kNumberTextSize = 64;

    uint64_t bits() const;
    // The text appendNumberText appends, into the buffer; its length.
    size_t numberText(char* buffer, size_t size) const;

    union {
        double d;
        int64_t i;
        unsigned char b[8];
    } value_;
    Kind kind_;
};
