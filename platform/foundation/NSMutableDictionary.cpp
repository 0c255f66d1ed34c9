#include "platform/foundation/NSMutableDictionary.h"

#include "platform/foundation/NSException.h"

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithCapacity(std::size_t capacity)
{
    Ref<NSMutableDictionary> dictionary(new NSMutableDictionary);
    dictionary->entries_.reserve(capacity);
    dictionary->index_.reserve(capacity);
    return dictionary;
}

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithDictionary(const NSDictionary* dictionary)
{
    Ref<NSMutableDictionary> copy = dictionaryWithCapacity(dictionary ? dictionary->count() : 0);
    if (dictionary) {
        Ref<NSArray> keys = dictionary->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            Ref<NSObject> key = keys->objectAtIndex(i);
            copy->setObject(dictionary->objectForKey(key.get()), key);
        }
    }
    return copy;
}

void NSMutableDictionary::setObject(Ref<NSObject> object, Ref<NSObject> forKey)
{
    if (!object)
        throw NSException(NSInvalidArgumentException, "nil object stored in a dictionary");
    if (!forKey)
        throw NSException(NSInvalidArgumentException, "nil key used in a dictionary");
    auto found = index_.find(forKey.get());
    if (found != index_.end()) {
        entries_[found->second].second = std::move(object);
        return;
    }
    index_.emplace(forKey.get(), entries_.size());
    entries_.emplace_back(std::move(forKey), std::move(object));
}

void NSMutableDictionary::removeObjectForKey(const NSObject* key)
{
    if (!key)
        return;
    auto found = index_.find(key);
    if (found == index_.end())
        return;
    std::size_t position = found->second;
    index_.erase(found);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& slot : index_)
        if (slot.second > position)
            --slot.second;
}
