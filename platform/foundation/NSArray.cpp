#include "platform/foundation/NSArray.h"

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSPropertyListDescription.h"

Ref<NSObject> NSArray::objectAtIndex(std::size_t index) const
{
    return peekObjectAtIndex(index);
}

NSObject* NSArray::peekObjectAtIndex(std::size_t index) const
{
    if (index >= objects_.size())
        throw NSException(NSRangeException, "index " + std::to_string(index) + " beyond bounds of an array of " +
                                                 std::to_string(objects_.size()));
    return objects_[index].get();
}

bool NSArray::isEqual(const NSObject* other) const
{
    const auto* array = dynamic_cast<const NSArray*>(other);
    if (!array || array->objects_.size() != objects_.size())
        return false;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]->isEqual(array->objects_[i].get()))
            return false;
    return true;
}

std::size_t NSArray::hash() const
{
    return objects_.size();
}

std::string NSArray::description() const { return NSPropertyListDescription::describe(this, 0); }
