// A tiny retaining handle for C++ callers and tests: it holds one reference to
// a QLX object and releases it when it goes away. QLX's own API keeps the
// manual retain/release; this is only a convenience at the edges.
//     auto s = BaseRef<BaseString>::adopt(new BaseString("abc")); // takes the +1
//     auto t = BaseRef<BaseString>::retain(borrowed);           // retains
#pragma once

#include <utility>

#include "qlx/core/BaseObject.h"

template <class T>
class BaseRef {
public:
    BaseRef() = default;
    BaseRef(std::nullptr_t) {}
    ~BaseRef() { BaseObject::release(object_); }

    // Takes over a reference the caller owns (a plain new, a copy).
    static BaseRef adopt(T* object)
    {
        BaseRef ref;
        ref.object_ = object;
        return ref;
    }
    // Retains a borrowed object (a getter's result, a pool-owned factory result).
    static BaseRef retain(T* object)
    {
        BaseRef ref;
        ref.object_ = BaseObject::retain(object);
        return ref;
    }

    BaseRef(const BaseRef& other) : object_(BaseObject::retain(other.object_)) {}
    BaseRef(BaseRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    BaseRef& operator=(BaseRef other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Only a handle that lives on converts to its raw pointer: a temporary's
    // pointer would dangle once the temporary releases it
    // (`BaseString* s = adoptRef(new BaseString("abc"));` does not compile).
    operator T*() const& { return object_; }
    operator T*() const&& = delete;

    // Gives up the reference without releasing it.
    T* take() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

template <class T>
BaseRef<T> adoptRef(T* object)
{
    return BaseRef<T>::adopt(object);
}

template <class T>
BaseRef<T> retainRef(T* object)
{
    return BaseRef<T>::retain(object);
}
