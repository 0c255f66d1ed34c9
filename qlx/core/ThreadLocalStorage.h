// a class template around one key of the platform's thread-local
// storage. The value type is a pointer. Failures are written to standard error
// and otherwise ignored.
#pragma once

#include <pthread.h>

#include <type_traits>

#include "platform/diagnostics/Diagnostics.h"

template <class T>
class ThreadLocalStorage {
    static_assert(std::is_pointer_v<T>, "ThreadLocalStorage holds pointers");

public:
    // Creates the key and stores `initial` for the calling thread.
    explicit ThreadLocalStorage(T initial = nullptr)
    {
        if (pthread_key_create(&key_, nullptr) != 0) {
            Diagnostics::report(Diagnostics::Level::error, "qlx.core",
                                "ThreadLocalStorage::pthread_key_create failed, insufficient resources ?");
            return;
        }
        valid_ = true;
        set(initial);
    }
    ~ThreadLocalStorage()
    {
        if (valid_)
            pthread_key_delete(key_);
    }
    ThreadLocalStorage(const ThreadLocalStorage&) = delete;
    ThreadLocalStorage& operator=(const ThreadLocalStorage&) = delete;

    // The calling thread's value (null when none was stored).
    T get() const
    {
        if (!valid_)
            return nullptr;
        return static_cast<T>(pthread_getspecific(key_));
    }
    // Stores a value for the calling thread.
    void set(T value)
    {
        if (!valid_ || pthread_setspecific(key_, const_cast<void*>(static_cast<const void*>(value))) != 0)
            Diagnostics::report(Diagnostics::Level::error, "qlx.core",
                                "ThreadLocalStorage::pthread_setspecific failed, insufficient resources ?");
    }

private:
    pthread_key_t key_ {};
    bool valid_ = false;
};
