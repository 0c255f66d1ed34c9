#pragma once

#include <atomic>
#include <cstddef>
#include <string>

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

    void retain() const noexcept;
    void release() const noexcept;
    long retainCount() const noexcept;

    // Identity unless a value class says otherwise; equal objects have equal hashes.
    virtual bool isEqual(const NSObject* other) const;
    virtual std::size_t hash() const;
    // The text that stands for the object in log lines.
    virtual std::string description() const;

private:
    mutable std::atomic<long> retainCount_{0};
};

// A shared object kept for the life of the process (one reference that is
// never given back): static T* const shared = keptForever(new T);
template <class T>
T* keptForever(T* object)
{
    object->retain();
    return object;
}
