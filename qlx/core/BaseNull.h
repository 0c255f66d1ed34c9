// BaseNull, the one null value that containers can hold. Readers that meet a
// null value store this instance; two references to it are equal because they
// are the same pointer.
#pragma once

#include "qlx/core/BaseObject.h"

class BaseNull : public BaseObject {
public:
    // The instance, created on first use and never destroyed.
    static BaseNull* null();

    BaseNull(const BaseNull&) = delete;
    BaseNull& operator=(const BaseNull&) = delete;

    // The instance itself, retained.
    BaseNull* copy(int depth) const override;
    // 0.
    uint32_t hash() const override;
    const char* className() const override;
    // Debug "NULL", JSON "null", quoted property list "nil", XML property list
    // "<BaseNull/>", raw "null".
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;

private:
    BaseNull() = default;
};
