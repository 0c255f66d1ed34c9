// BaseTypedDictionary<T>, a BaseDictionary with typed accessors
// only. Its storage, behaviour and className ("BaseDictionary") are those of
// the base, but it is a distinct concrete class: BaseObject::areEqual never
// finds a typed and an untyped dictionary equal. Its copies are of the same
// typed class.
#pragma once

#include "qlx/core/BaseDictionary.h"

template <class T>
class BaseTypedDictionary : public BaseDictionary {
public:
    using BaseDictionary::BaseDictionary;

    void setObjectForKey(T* value, BaseString* key) { BaseDictionary::setObjectForKey(value, key); }
    void setObjectForCStringKey(T* value, const char* key) { BaseDictionary::setObjectForCStringKey(value, key); }
    T* objectForKey(const BaseString* key) const { return static_cast<T*>(BaseDictionary::objectForKey(key)); }
    T* objectForCStringKey(const char* key) const
    {
        return static_cast<T*>(BaseDictionary::objectForCStringKey(key));
    }
    static T* objectForKey(const BaseTypedDictionary* dictionary, const BaseString* key)
    {
        return dictionary ? dictionary->objectForKey(key) : nullptr;
    }
    static T* objectForCStringKey(const BaseTypedDictionary* dictionary, const char* key)
    {
        return dictionary ? dictionary->objectForCStringKey(key) : nullptr;
    }

    BaseTypedDictionary* copy(int depth) const override
    {
        auto* result = new BaseTypedDictionary(1, count());
        copyEntriesInto(result, depth);
        return result;
    }

    class ConstIterator : public BaseDictionary::ConstIterator {
    public:
        explicit ConstIterator(const BaseTypedDictionary* dictionary) : BaseDictionary::ConstIterator(dictionary) {}
        T* object() const { return static_cast<T*>(BaseDictionary::ConstIterator::object()); }
        T* value() const { return object(); }
    };
    class Iterator : public ConstIterator {
    public:
        explicit Iterator(BaseTypedDictionary* dictionary) : ConstIterator(dictionary) {}
    };
};
