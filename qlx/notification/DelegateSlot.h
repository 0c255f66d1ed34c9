// DelegateSlot, the one place where a worker thread calls its owner's
// delegate directly.
//
// Calls through the slot and changing it exclude each other: once set or
// clear has returned, the delegate it replaced is never called through the
// slot again, even by a call that began on another thread (they wait for it).
// A call may change or clear its own slot (the lock is recursive). Reading
// the delegate takes no lock, so it is safe under any other lock; call it
// only through `with`.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

template <class T>
class DelegateSlot {
public:
    explicit DelegateSlot(T* delegate = nullptr) : delegate_(delegate) {}
    DelegateSlot(const DelegateSlot&) = delete;
    DelegateSlot& operator=(const DelegateSlot&) = delete;

    // The delegate, null when there is none (compare it; call through `with`).
    T* get() const { return delegate_.load(std::memory_order_acquire); }

    // Replaces the delegate, waiting for a call to the previous one that is in
    // progress on another thread; returns the previous one (an owner that
    // retains its delegate releases it then). Filling an empty slot never
    // waits, so a delegate may be installed under any lock of its owner.
    T* set(T* delegate)
    {
        T* previous = delegate_.exchange(delegate, std::memory_order_acq_rel);
        if (previous) {
            // A call that read the previous delegate still holds the lock.
            std::lock_guard<std::recursive_mutex> waitForCall(calling_);
        }
        return previous;
    }
    void clear() { set(nullptr); }

    // Runs call(delegate) while the slot holds one; false when it is empty.
    template <class Call>
    bool with(Call&& call) const
    {
        std::lock_guard<std::recursive_mutex> guard(calling_);
        T* delegate = get();
        if (!delegate)
            return false;
        std::forward<Call>(call)(delegate);
        return true;
    }

private:
    // Held by each call through the slot.
    mutable std::recursive_mutex calling_;
    std::atomic<T*> delegate_;
};
