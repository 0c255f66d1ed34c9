#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>

// Root of every platform object. Objects live on the heap and are owned through
// Ref<T>: the count starts at 0 and the first Ref takes it to 1; the object
// deletes itself when its last Ref goes. A constructor must therefore not hand
// `this` to a Ref that it drops again.
class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject();

    // Objects live in the object pool's blocks (ObjectPool.h); the deleting
    // destructor gives the most derived class's size back.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    // Over-aligned classes keep the C++ library's own blocks.
    static void* operator new(std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    static void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept
    {
        ::operator delete(block, size, alignment);
    }

    // Inline: every Ref copied or let go comes here.
    void retain() const noexcept
    {
        if (retainCount_.load(std::memory_order_relaxed) < kImmortal)
            retainCount_.fetch_add(1, std::memory_order_relaxed);
    }
    // The first hold of an object just made on this thread (Ref::adopt): a
    // plain store rather than an atomic update, unless its constructor has
    // already handed itself out.
    void retainNew() const noexcept
    {
        if (retainCount_.load(std::memory_order_relaxed) == 0)
            retainCount_.store(1, std::memory_order_relaxed);
        else
            retain();
    }
    void release() const noexcept
    {
        const long count = retainCount_.load(std::memory_order_acquire);
        if (count >= kImmortal)
            return;
        // The last holder: no other thread can take the object from here on
        // (taking it needs a hold of its own), so it goes without an atomic
        // update.
        if (count == 1 || retainCount_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    long retainCount() const noexcept;
    // Keeps the object for the life of the process. Retaining and releasing it
    // then change nothing, so an object that every thread holds often (a
    // shared key or constant) costs no atomic update. Made before it is shared.
    void makeImmortal() const noexcept;

    // Identity unless a value class says otherwise; equal objects have equal hashes.
    virtual bool isEqual(const NSObject* other) const;
    virtual std::size_t hash() const;
    // The text that stands for the object in log lines.
    virtual std::string description() const;

private:
    // A count no object reaches by being held; from it on retain and release
    // leave the count alone.
    static constexpr long kImmortal = 1L << 60;

    // Out of line, so that the inline release stays small.
    void destroy() const noexcept;

    mutable std::atomic<long> retainCount_{0};
};

// A shared object kept for the life of the process (immortal):
// static T* const shared = keptForever(new T);
template <class T>
T* keptForever(T* object)
{
    object->makeImmortal();
    return object;
}

// The object as a T when it is exactly one, else null. For final classes
// (NSString, NSNumber) it is the kind test, and cheaper than a dynamic_cast
// on every value of every row.
template <class T, class Object>
auto* asExactly(Object* object)
{
    using Result = std::conditional_t<std::is_const_v<Object>, const T, T>;
    return object && typeid(*object) == typeid(T) ? static_cast<Result*>(object) : nullptr;
}
