// the mixin that gives a collection an optional recursive lock.
// The lock is taken by iteration records and by the operations that read a
// whole collection; single reads and writes do not take it, so owners of a
// shared lockable collection lock around their changes themselves.
#pragma once

#include <mutex>

class BaseLockableCollection {
public:
    BaseLockableCollection() = default;
    ~BaseLockableCollection();
    BaseLockableCollection(const BaseLockableCollection&) = delete;
    BaseLockableCollection& operator=(const BaseLockableCollection&) = delete;

    // Creates the recursive mutex when there is none.
    void makeLockable();
    bool isLockable() const { return lock_ != nullptr; }
    // Take and give back the lock; nothing when the collection has none.
    void lock() const
    {
        if (lock_)
            lock_->lock();
    }
    void unlock() const
    {
        if (lock_)
            lock_->unlock();
    }
    // Takes the lock when it is free (true also for a collection without one).
    bool tryLock() const { return lock_ ? lock_->try_lock() : true; }

private:
    std::recursive_mutex* lock_ = nullptr;
};

// Holds a collection's lock for a scope (nothing for a null collection).
class BaseCollectionLocker {
public:
    explicit BaseCollectionLocker(const BaseLockableCollection* collection) : collection_(collection)
    {
        if (collection_)
            collection_->lock();
    }
    ~BaseCollectionLocker()
    {
        if (collection_)
            collection_->unlock();
    }
    BaseCollectionLocker(const BaseCollectionLocker&) = delete;
    BaseCollectionLocker& operator=(const BaseCollectionLocker&) = delete;

private:
    const BaseLockableCollection* collection_;
};
