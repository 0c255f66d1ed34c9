#include "platform/foundation/NSMutableArray.h"

#include "platform/foundation/NSException.h"

#include <algorithm>

Ref<NSMutableArray> NSMutableArray::arrayWithCapacity(std::size_t capacity)
{
    Ref<NSMutableArray> array = Ref<NSMutableArray>::adopt(new NSMutableArray);
    array->objects_.reserve(capacity);
    return array;
}

void NSMutableArray::addObject(Ref<NSObject> object)
{
    if (!object)
        throw NSException(NSInvalidArgumentException, "nil object added to an array");
    objects_.push_back(std::move(object));
}

void NSMutableArray::addObjectsFromArray(const NSArray* array)
{
    for (std::size_t i = 0; array && i < array->count(); ++i)
        objects_.push_back(array->objectAtIndex(i));
}

void NSMutableArray::removeObjectAtIndex(std::size_t index)
{
    if (index >= objects_.size())
        throw NSException(NSRangeException, "index beyond the end of an array");
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
}

void NSMutableArray::removeAllObjects() { objects_.clear(); }

void NSMutableArray::sortUsingComparator(const std::function<bool(const NSObject* a, const NSObject* b)>& before)
{
    std::stable_sort(objects_.begin(), objects_.end(),
                     [&](const Ref<NSObject>& a, const Ref<NSObject>& b) { return before(a.get(), b.get()); });
}
