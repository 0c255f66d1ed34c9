// WeakRefObject, a reference that does not retain its target.
//
// Calls through the reference and clearing it exclude each other: once
// clearTarget has returned, the target is never called through this
// reference again, even by a call that began on another thread (clearTarget
// waits for it). A call may clear its own reference (the lock is recursive).
// Reading the target takes no lock, so it is safe under any other lock
// (the guarding is DelegateSlot's).
#pragma once

#include "qlx/core/BaseObject.h"
#include "qlx/notification/DelegateSlot.h"

class WeakRefObject : public BaseObject {
public:
    explicit WeakRefObject(BaseObject* target);

    // The target, null once cleared (compare it; call through the reference).
    BaseObject* target() const { return target_.get(); }
    // Forgets the target, waiting for a call through the reference that is in
    // progress on another thread.
    void clearTarget();

    // The target's hash; 0 once cleared.
    uint32_t hash() const override;
    // Forwards to the target's handleRequest and returns its result; null
    // once cleared.
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;

private:
    DelegateSlot<BaseObject> target_;
};
