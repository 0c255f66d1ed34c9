// BaseObject_Handler, the object of every platform notification the event
// loop sends: it holds the base sender (retained, may be null), so that
// platform observers can reach it, and it marks the notification as the
// bridge's own, so that the bridge does not hand it back.
#pragma once

#include "platform/foundation/NSObject.h"

class BaseObject;

class BaseObject_Handler : public NSObject {
public:
    BaseObject_Handler() = default;
    ~BaseObject_Handler() override;

    // Releases the object held before and retains the new one.
    void setBaseObject(BaseObject* object);
    BaseObject* getBaseObject() const { return objectPtr_; }

private:
    BaseObject* objectPtr_ = nullptr;
};
