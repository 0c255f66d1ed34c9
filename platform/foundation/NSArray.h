#pragma once

#include <cstddef>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// An ordered list of objects. Arrays are made mutable (NSMutableArray) and
// handed on as NSArray for reading. Not thread-safe.
class NSArray : public NSObject {
public:
    std::size_t count() const noexcept { return objects_.size(); }
    // Raises NSRangeException past the end.
    Ref<NSObject> objectAtIndex(std::size_t index) const;

protected:
    NSArray() = default;

    std::vector<Ref<NSObject>> objects_;
};
