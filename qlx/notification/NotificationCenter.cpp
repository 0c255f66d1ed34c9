/*
 * Keeps an array of weak references for each name and delivers a post by walking that array
 * outside the lock. Registration and removal build a new array under the dictionary's lock and
 * store it in place of the old one, so a pass under way keeps walking the one it retained. Removal
 * then clears the dropped references once the lock is free, which makes such a pass skip them. A
 * post runs the pass for its name, then the pass for all names, then the hand-off to the event
 * loop.
 */
#include "qlx/notification/NotificationCenter.h"

#include <atomic>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/WeakRefObject.h"

NotificationCenter* NotificationCenter::defaultCenter()
{
    static std::atomic<NotificationCenter*> shared {nullptr};
    return createSingleton(shared, &NotificationCenter::createDefaultCenter);
}

NotificationCenter* NotificationCenter::createDefaultCenter()
{
    return new NotificationCenter();
}

NotificationCenter::NotificationCenter() : observers_(new BaseDictionary(0))
{
    // The hook captures nothing and looks the centre up when it runs. It is in place before the
    // first registration, since registering needs a constructed centre.
    BaseObject::setObserverEndHook([](BaseObject* observer) { defaultCenter()->removeObserverFromAllNames(observer); });
}

NotificationCenter::~NotificationCenter()
{
    release(observers_);
}

BaseArray* NotificationCenter::observersForName(const BaseString* name) const
{
    // Lookup and retain share the lock; otherwise a concurrent store could release the array
    // between the two.
    BaseCollectionLocker locker(observers_);
    return retain(static_cast<BaseArray*>(observers_->objectForKey(name)));
}

void NotificationCenter::addObserver(BaseObject* observer, BaseString* name)
{
    if (!observer || !name)
        return;
    BaseCollectionLocker locker(observers_);
    auto* current = static_cast<BaseArray*>(observers_->objectForKey(name));
    for (BaseObject* item : BaseArray::ConstIterator(current)) {
        if (static_cast<WeakRefObject*>(item)->target() == observer)
            return;
    }
    // Two current observers give a new array with room for three. The lock is held from the lookup
    // to the store, so of two registrations made at once neither is lost.
    auto* next = new BaseArray(1, (current ? current->count() : 0) + 1);
    if (current)
        next->addObjectsFromArray(current);
    observer->markAsObserver();
    auto* reference = new WeakRefObject(observer);
    next->addObject(reference);
    release(reference);
    observers_->setObjectForKey(next, name);
    release(next);
}

void NotificationCenter::removeObserverForName(const BaseObject* observer, BaseString* name, BaseArray* removed)
{
    auto* current = static_cast<BaseArray*>(observers_->objectForKey(name));
    if (!current)
        return;
    auto* kept = new BaseArray(1, current->count());
    for (BaseObject* item : BaseArray::ConstIterator(current)) {
        // Identity: an observer equal to another by value is still another.
        if (static_cast<WeakRefObject*>(item)->target() == observer)
            removed->addObject(item);
        else
            kept->addObject(item);
    }
    // Equal counts mean the observer was not registered, and the stored array stays. When the last
    // observer goes, an empty array remains under the name. The store may free `current`, so
    // nothing below uses it.
    if (kept->count() != current->count())
        observers_->setObjectForKey(kept, name);
    release(kept);
}

void NotificationCenter::clearRemoved(BaseArray* removed)
{
    for (BaseObject* item : BaseArray::ConstIterator(removed))
        static_cast<WeakRefObject*>(item)->clearTarget();
}

void NotificationCenter::removeObserver(BaseObject* observer, BaseString* name)
{
    if (!observer || !name)
        return;
    auto* removed = new BaseArray(1);
    {
        BaseCollectionLocker locker(observers_);
        removeObserverForName(observer, name, removed);
    }
    clearRemoved(removed);
    release(removed);
}

void NotificationCenter::removeObserverFromAllNames(BaseObject* observer)
{
    if (!observer)
        return;
    auto* removed = new BaseArray(1);
    {
        BaseCollectionLocker locker(observers_);
        // The names first: storing a new array while walking the table is
        // not a walk's business.
        auto* names = new BaseArray(1, observers_->count());
        for (BaseDictionary::ConstIterator it(observers_); it; it.next())
            names->addObject(it.key());
        for (BaseObject* name : BaseArray::ConstIterator(names))
            removeObserverForName(observer, static_cast<BaseString*>(name), removed);
        release(names);
    }
    clearRemoved(removed);
    release(removed);
}

void NotificationCenter::setEventLoop(BaseObject* eventLoop, NotificationHandOff handOff)
{
    // Both fields change together, so a post never pairs one loop with the function of another.
    std::lock_guard<std::mutex> guard(handOffLock_);
    eventLoop_ = eventLoop;
    handOff_ = handOff;
}

NotificationHandOff NotificationCenter::handOff(BaseObject** eventLoop)
{
    std::lock_guard<std::mutex> guard(handOffLock_);
    *eventLoop = eventLoop_;
    return handOff_;
}

void NotificationCenter::deliver(const BaseArray* observers, BaseString* name, BaseObject* object, BaseObject* info)
{
    for (BaseObject* item : BaseArray::ConstIterator(observers))
        item->handleRequest(name, object, info);
}

void NotificationCenter::postNotification(BaseString* name, BaseObject* object, BaseObject* info, BaseObject* origin)
{
    if (!name)
        return;
    BaseArray* named = observersForName(name);
    deliver(named, name, object, info);
    release(named);
    static BaseString* const everyName = BaseString::constantString("");
    // Looked up only after the first pass, so it reflects what those observers registered or
    // removed.
    BaseArray* all = observersForName(everyName);
    deliver(all, name, object, info);
    release(all);

    BaseObject* eventLoop;
    NotificationHandOff handOff;
    {
        // Copied under the lock but called outside it, since the mutex is not recursive and a
        // hand-off that posts would lock it again. A pair already copied can still be used after
        // setEventLoop has replaced it.
        std::lock_guard<std::mutex> guard(handOffLock_);
        eventLoop = eventLoop_;
        handOff = handOff_;
    }
    if (handOff && origin != eventLoop)
        handOff(eventLoop, name, object, info);
}
