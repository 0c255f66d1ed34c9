// POISelectorOwner: the one the waypoint selector chooses for: the map, an
// instrument or a plan editor. It takes the chosen record and says whether
// the selector it opened closes from the phone's tab bar.
#pragma once

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class POISelectorOwner {
public:
    virtual ~POISelectorOwner() = default;
    // The chosen record, a copy of the owner's own; `sender` is the selector.
    virtual void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject* sender) = 0;
    // Instrument views and the map: the selector they opened over the phone's
    // tab bar is dismissed from there when it closes.
    virtual bool closesFromTabBar() const { return false; }
};
