#include "platform/foundation/NSArray.h"

#include "platform/foundation/NSException.h"

Ref<NSObject> NSArray::objectAtIndex(std::size_t index) const
{
    if (index >= objects_.size())
        throw NSException(NSRangeException, "index " + std::to_string(index) + " beyond bounds of an array of " +
                                                 std::to_string(objects_.size()));
    return objects_[index];
}
