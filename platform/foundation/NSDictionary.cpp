#include "platform/foundation/NSDictionary.h"

#include "platform/foundation/NSPropertyListDescription.h"

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"

#include <typeinfo>

std::size_t NSDictionary::positionOf(const NSObject* key) const
{
    if (!key)
        return npos;
    if (!index_.empty()) {
        auto found = index_.find(key);
        return found == index_.end() ? npos : found->second;
    }
    // The stored key itself is the common case (a key taken from allKeys, or
    // one string object shared by all the records made with it).
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first.get() == key)
            return i;
    // Keys are mostly strings: a stored string is compared here as its own
    // isEqual would, without a call per entry.
    const std::string* text = typeid(*key) == typeid(NSString) ? &static_cast<const NSString*>(key)->text() : nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const NSObject* stored = entries_[i].first.get();
        if (typeid(*stored) == typeid(NSString) ? text && static_cast<const NSString*>(stored)->text() == *text
                                                : stored->isEqual(key))
            return i;
    }
    return npos;
}

void NSDictionary::append(Ref<NSObject> key, Ref<NSObject> object)
{
    entries_.emplace_back(std::move(key), std::move(object));
    if (!index_.empty()) {
        index_.emplace(entries_.back().first.get(), entries_.size() - 1);
    } else if (entries_.size() >= kIndexedFrom) {
        index_.reserve(2 * entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_.emplace(entries_[i].first.get(), i);
    }
}

Ref<NSObject> NSDictionary::objectForKey(const NSObject* key) const
{
    const std::size_t position = positionOf(key);
    return position == npos ? nullptr : entries_[position].second;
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
        const std::size_t position = dictionary->positionOf(key.get());
        if (position == npos || !value->isEqual(dictionary->entries_[position].second.get()))
            return false;
    }
    return true;
}

std::size_t NSDictionary::hash() const
{
    return entries_.size();
}

std::string NSDictionary::description() const { return NSPropertyListDescription::describe(this, 0); }
