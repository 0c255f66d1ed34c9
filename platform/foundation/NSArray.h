#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/ObjectPool.h"
#include "platform/foundation/Ref.h"

// An ordered list of objects. Arrays are made mutable (NSMutableArray) and
// handed on as NSArray for reading. Not thread-safe.
class NSArray : public NSObject {
public:
    std::size_t count() const noexcept { return objects_.size(); }
    // Raises NSRangeException past the end.
    Ref<NSObject> objectAtIndex(std::size_t index) const;
    // The same object without holding it, for loops over many objects: valid
    // while the array holds it and is not changed.
    NSObject* peekObjectAtIndex(std::size_t index) const;

    // Equal when both hold equal objects in the same order.
    bool isEqual(const NSObject* other) const override;
    // The old-style text of the value (NSPropertyListDescription).
    std::string description() const override;
    // The count, so that equal arrays hash alike.
    std::size_t hash() const override;

protected:
    NSArray() = default;

    std::vector<Ref<NSObject>, PoolAllocator<Ref<NSObject>>> objects_;
};
