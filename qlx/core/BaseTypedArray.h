// BaseTypedArray<T>, a BaseArray with typed accessors only. Its
// storage, behaviour and className ("BaseArray") are those of the base, but it
// is a distinct concrete class: BaseObject::areEqual never finds a typed and an
// untyped array equal. Its copies are of the same typed class.
#pragma once

#include "qlx/core/BaseArray.h"

template <class T>
class BaseTypedArray : public BaseArray {
public:
    using BaseArray::BaseArray;

    T* addObject(T* object) { return static_cast<T*>(BaseArray::addObject(object)); }
    void insertObjectAtIndex(T* object, uint32_t index) { BaseArray::insertObjectAtIndex(object, index); }
    void replaceObjectAtIndex(uint32_t index, T* object) { BaseArray::replaceObjectAtIndex(index, object); }
    T* objectAtIndex(uint32_t index) const { return static_cast<T*>(BaseArray::objectAtIndex(index)); }
    T* firstObject() const { return static_cast<T*>(BaseArray::firstObject()); }
    T* lastObject() const { return static_cast<T*>(BaseArray::lastObject()); }
    static T* firstObject(const BaseTypedArray* array) { return array ? array->firstObject() : nullptr; }
    static T* lastObject(const BaseTypedArray* array) { return array ? array->lastObject() : nullptr; }

    BaseTypedArray* copy(int depth) const override
    {
        if (depth != 0 && depth != 1)
            return nullptr;
        auto* result = new BaseTypedArray();
        copyItemsInto(result, depth);
        return result;
    }

    // Typed iteration records (they hold the lock like the base's).
    class ConstIterator : public BaseArray::ConstIterator {
    public:
        explicit ConstIterator(const BaseTypedArray* array) : BaseArray::ConstIterator(array) {}
        T* object() const { return static_cast<T*>(BaseArray::ConstIterator::object()); }
        T* operator*() const { return object(); }

        struct Position : BaseArray::ConstIterator::Position {
            T* operator*() const { return static_cast<T*>(BaseArray::ConstIterator::Position::operator*()); }
        };
        Position begin() const { return {BaseArray::ConstIterator::begin()}; }
        Position end() const { return {BaseArray::ConstIterator::end()}; }
    };
    class Iterator : public ConstIterator {
    public:
        explicit Iterator(BaseTypedArray* array) : ConstIterator(array) {}
    };
};
