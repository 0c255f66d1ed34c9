// Helpers shared by the tests of qlx/core (header only, not part of the library).
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "qlx/core/BaseLockableCollection.h"
#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseString.h"

// The bytes of a string object; "<none>" for null or any other object.
inline std::string stringText(const BaseObject* object)
{
    const auto* string = dynamic_cast<const BaseString*>(object);
    return string ? std::string(string->bytes(), string->length()) : std::string("<none>");
}

// A test object that counts the live instances of its kind.
class CountedObject : public BaseObject {
public:
    CountedObject() { ++live; }
    ~CountedObject() override { --live; }
    static inline std::atomic<int> live {0};
};

// A second counted class, for class-dependent rules.
class OtherCountedObject : public BaseObject {
public:
    OtherCountedObject() { ++live; }
    ~OtherCountedObject() override { --live; }
    const char* className() const override { return "OtherCountedObject"; }
    static inline std::atomic<int> live {0};
};

// A counted object that holds another, retained, object.
class HolderObject : public CountedObject {
public:
    explicit HolderObject(BaseObject* held) : held_(retain(held)) {}
    ~HolderObject() override { release(held_); }
    BaseObject* held() const { return held_; }

private:
    BaseObject* held_;
};

// Runs `body` on a new thread and waits for it. The new thread has no
// autorelease pool yet, whatever earlier tests left on the main thread (once an
// event loop exists, the main thread keeps a permanent pool).
template <class Body>
void runOnThreadWithoutPools(Body body)
{
    std::thread thread(body);
    thread.join();
}

// Whether another thread can take the collection's lock right now.
inline bool lockFreeForAnotherThread(const BaseLockableCollection& collection)
{
    bool taken = false;
    std::thread other([&] {
        taken = collection.tryLock();
        if (taken)
            collection.unlock();
    });
    other.join();
    return taken;
}
