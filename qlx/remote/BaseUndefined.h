// BaseUndefined, the one value that stands for "nothing at this path"
// (unlike the BaseNull value, which is a value).
#pragma once

#include "qlx/core/BaseObject.h"

class BaseUndefined : public BaseObject {
public:
    static BaseUndefined* undefined();

    BaseUndefined(const BaseUndefined&) = delete;
    BaseUndefined& operator=(const BaseUndefined&) = delete;

    // The singleton itself.
    BaseUndefined* copy(int depth) const override;
    const char* className() const override;
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;

private:
    BaseUndefined() = default;
};
