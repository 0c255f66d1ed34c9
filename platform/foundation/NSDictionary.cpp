#include "platform/foundation/NSDictionary.h"

#include "platform/foundation/NSMutableArray.h"

Ref<NSObject> NSDictionary::objectForKey(const NSObject* key) const
{
    if (!key)
        return nullptr;
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : entries_[found->second].second;
}

Ref<NSArray> NSDictionary::allKeys() const
{
    auto keys = NSMutableArray::arrayWithCapacity(entries_.size());
    for (const auto& entry : entries_)
        keys->addObject(entry.first);
    return keys;
}
