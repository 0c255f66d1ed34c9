#include "platform/foundation/NSMutableArray.h"

#include "platform/foundation/NSException.h"

Ref<NSMutableArray> NSMutableArray::arrayWithCapacity(std::size_t capacity)
{
    Ref<NSMutableArray> array(new NSMutableArray);
    array->objects_.reserve(capacity);
    return array;
}

void NSMutableArray::addObject(Ref<NSObject> object)
{
    if (!object)
        throw NSException(NSInvalidArgumentException, "nil object added to an array");
    objects_.push_back(std::move(object));
}
