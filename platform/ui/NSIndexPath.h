#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A row of a table section.
class NSIndexPath : public NSObject {
public:
    static Ref<NSIndexPath> indexPathForRow(long row, long section);

    long row() const noexcept { return row_; }
    long section() const noexcept { return section_; }

    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    NSIndexPath(long row, long section) : row_(row), section_(section) {}

    const long row_;
    const long section_;
};
