#include "platform/foundation/NSDictionary.h"

#include "platform/foundation/NSPropertyListDescription.h"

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

bool NSDictionary::isEqual(const NSObject* other) const
{
    const auto* dictionary = dynamic_cast<const NSDictionary*>(other);
    if (!dictionary || dictionary->entries_.size() != entries_.size())
        return false;
    for (const auto& [key, value] : entries_) {
        auto found = dictionary->index_.find(key.get());
        if (found == dictionary->index_.end() || !value->isEqual(dictionary->entries_[found->second].second.get()))
            return false;
    }
    return true;
}

std::size_t NSDictionary::hash() const
{
    return entries_.size();
}

std::string NSDictionary::description() const { return NSPropertyListDescription::describe(this, 0); }
