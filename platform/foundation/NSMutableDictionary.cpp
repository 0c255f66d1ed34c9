#include "platform/foundation/NSMutableDictionary.h"

#include "platform/foundation/NSException.h"

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithCapacity(std::size_t capacity)
{
    Ref<NSMutableDictionary> dictionary = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary);
    dictionary->entries_.reserve(capacity);
    if (capacity >= kIndexedFrom) {
        dictionary->index_ = std::make_unique<Index>();
        dictionary->index_->reserve(capacity);
    }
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
    const std::uint64_t tag = tagOf(forKey.get());
    const std::size_t position = positionOf(forKey.get(), tag);
    if (position != npos) {
        entries_[position].object = std::move(object);
        return;
    }
    append(std::move(forKey), std::move(object), tag);
}

void NSMutableDictionary::removeObjectForKey(const NSObject* key)
{
    const std::size_t position = positionOf(key);
    if (position == npos)
        return;
    // Once built, the index stays: it is dropped with the dictionary.
    if (indexed()) {
        index_->erase(entries_[position].key.get());
        for (auto& slot : *index_)
            if (slot.second > position)
                --slot.second;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
}
