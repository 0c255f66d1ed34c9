#include "platform/foundation/NSDictionary.h"

#include "platform/foundation/NSPropertyListDescription.h"

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

std::uint64_t NSDictionary::tagOf(const NSObject* key)
{
    if (!key || typeid(*key) != typeid(NSString))
        return 0;
    const std::string& text = static_cast<const NSString*>(key)->text();
    const std::size_t length = text.size();
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, text.data(), std::min<std::size_t>(length, 8));
    if (length > 8)
        std::memcpy(&tail, text.data() + length - 8, 8);
    // Column names often share a prefix ("aircraft_callsign", "aircraft_model"):
    // the tail and the length tell them apart.
    return (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ (static_cast<std::uint64_t>(length) << 56)) | 1;
}

std::size_t NSDictionary::positionOf(const NSObject* key, std::uint64_t tag) const
{
    if (!key)
        return npos;
    if (indexed()) {
        auto found = index_->find(key);
        return found == index_->end() ? npos : found->second;
    }
    // One pass, led by the tags: equal keys have equal tags, so an entry of
    // another tag is passed over unread unless its key is not a string. Then
    // the stored key itself is the common case (a key taken from allKeys, or
    // one string shared by all the records made with it); other strings are
    // compared as their own isEqual would, without a call per entry.
    const std::string* text = tag ? &static_cast<const NSString*>(key)->text() : nullptr;
    // The bounds are read once: the loop stays a few instructions an entry.
    const Entry* const first = entries_.data();
    const Entry* const end = first + entries_.size();
    for (const Entry* entry = first; entry != end; ++entry) {
        const bool equal = entry->tag != tag
                               ? entry->tag == 0 && entry->key->isEqual(key)
                               : entry->key.get() == key ||
                                     (text ? static_cast<const NSString*>(entry->key.get())->text() == *text
                                           : entry->key->isEqual(key));
        if (equal)
            return static_cast<std::size_t>(entry - first);
    }
    return npos;
}

void NSDictionary::append(Ref<NSObject> key, Ref<NSObject> object, std::uint64_t tag)
{
    entries_.push_back({std::move(key), std::move(object), tag});
    if (indexed()) {
        index_->emplace(entries_.back().key.get(), entries_.size() - 1);
    } else if (entries_.size() >= kIndexedFrom) {
        if (!index_)
            index_ = std::make_unique<Index>();
        index_->reserve(2 * entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index_->emplace(entries_[i].key.get(), i);
    }
}

Ref<NSObject> NSDictionary::objectForKey(const NSObject* key) const
{
    return peekObjectForKey(key);
}

NSObject* NSDictionary::peekObjectForKey(const NSObject* key) const
{
    const std::size_t position = positionOf(key);
    return position == npos ? nullptr : entries_[position].object.get();
}

Ref<NSArray> NSDictionary::allKeys() const
{
    auto keys = NSMutableArray::arrayWithCapacity(entries_.size());
    for (const auto& entry : entries_)
        keys->addObject(entry.key);
    return keys;
}

bool NSDictionary::isEqual(const NSObject* other) const
{
    const auto* dictionary = dynamic_cast<const NSDictionary*>(other);
    if (!dictionary || dictionary->entries_.size() != entries_.size())
        return false;
    for (const Entry& entry : entries_) {
        const std::size_t position = dictionary->positionOf(entry.key.get(), entry.tag);
        if (position == npos || !entry.object->isEqual(dictionary->entries_[position].object.get()))
            return false;
    }
    return true;
}

std::size_t NSDictionary::hash() const
{
    return entries_.size();
}

std::string NSDictionary::description() const { return NSPropertyListDescription::describe(this, 0); }
