// NotificationCenter, the base library's process-wide registry from a
// notification name to the objects that observe it.
//
// A post is delivered synchronously, on the posting thread, to the observers
// of its name and then to the observers of every name (registered under the
// empty name ""). An observer is any BaseObject that replaces handleRequest;
// it receives (name, object, info), its result is ignored, and it must
// expect any thread.
//
// Observers are held through WeakRefObjects, which do not retain them. Each
// pass delivers to the observers registered when it begins, without holding
// any lock of the centre, so observers may register, remove and post from
// within a delivery; one removed meanwhile is skipped. Once removeObserver or
// removeObserverFromAllNames returns, the observer is no longer called, on
// any thread (a call in progress elsewhere is waited for).
//
// Registrations end with the observer: when its last reference goes, the
// centre removes it from every name before its destructor runs (see
// BaseObject::setObserverEndHook), so a destroyed observer is never called.
// Only an observer that is not destroyed through release (a member, a stack
// object) ends its registrations itself, first thing in its destructor:
//     ~Watcher() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
// Since removal waits for calls in progress, two observers must not remove
// (or release) each other from within their calls on two threads at once.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseString;

// Hands a notification posted on the centre on to the event loop, which
// forwards it to the platform's notification centre.
using NotificationHandOff = void (*)(BaseObject* eventLoop, BaseString* name, BaseObject* object, BaseObject* info);

class NotificationCenter : public BaseObject {
public:
    // The singleton, created on first use.
    static NotificationCenter* defaultCenter();
    ~NotificationCenter() override;

    // Registers the observer for a name ("" for every name), once. Null
    // observer or name: nothing.
    void addObserver(BaseObject* observer, BaseString* name);
    // Ends the observer's registration for one name.
    void removeObserver(BaseObject* observer, BaseString* name);
    // Ends the observer's registrations for every name.
    void removeObserverFromAllNames(BaseObject* observer);

    // Set by the event loop when it is created: every post whose origin is
    // not that loop is then also handed to it, after the observers. Null
    // until then (nothing is handed on).
    void setEventLoop(BaseObject* eventLoop, NotificationHandOff handOff);
    // The hand-off set last (null until then), with its event loop.
    NotificationHandOff handOff(BaseObject** eventLoop);

    // Delivers a notification (nothing for a null name). `origin` is the
    // sender that must not get it back through the event loop.
    virtual void postNotification(BaseString* name, BaseObject* object, BaseObject* info, BaseObject* origin);

private:
    NotificationCenter();
    static NotificationCenter* createDefaultCenter();

    // The name's current observer array, retained for the caller (null when
    // the name has none). Stored arrays never change: a registration or a
    // removal stores a new array, so a pass walks the array it took.
    BaseArray* observersForName(const BaseString* name) const;
    // Stores the name's array without the observer's references, appending
    // them to `removed`; under the dictionary's lock.
    void removeObserverForName(const BaseObject* observer, BaseString* name, BaseArray* removed);
    // Clears the removed references, outside the dictionary's lock: a call in
    // progress through one of them may itself post or register.
    static void clearRemoved(BaseArray* removed);
    static void deliver(const BaseArray* observers, BaseString* name, BaseObject* object, BaseObject* info);

    // Name -> array of WeakRefObjects in registration order; made with its
    // lock, which guards every access.
    BaseDictionary* observers_;
    std::mutex handOffLock_;
    BaseObject* eventLoop_ = nullptr;
    NotificationHandOff handOff_ = nullptr;
};
