#pragma once

#include <cstddef>

#include "platform/foundation/NSDictionary.h"

class NSMutableDictionary : public NSDictionary {
public:
    static Ref<NSMutableDictionary> dictionaryWithCapacity(std::size_t capacity);
    // A mutable copy of the entries (the objects shared, not copied).
    static Ref<NSMutableDictionary> dictionaryWithDictionary(const NSDictionary* dictionary);

    // Replaces the object of an equal key in place. Raises
    // NSInvalidArgumentException for a nil object or key.
    void setObject(Ref<NSObject> object, Ref<NSObject> forKey);
    void removeObjectForKey(const NSObject* key);

private:
    NSMutableDictionary() = default;
};
