// BaseConnectivityManagerCocoa, the platform side of the connectivity
// manager: it feeds BaseConnectivityManager from the platform's reachability
// monitor. Made on first use (by the environment at start-up), never before
// main: it starts the monitor 0.5 s later on the main run loop, and each
// report of the monitor (reaching the base centre through the event loop's
// bridge) sets the manager's state.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/reachability/Reachability.h"
#include "qlx/core/BaseObject.h"

class BaseConnectivityManagerCocoa : public BaseObject {
public:
    // The one instance, created on first use on the main thread.
    static BaseConnectivityManagerCocoa* sharedInstance();

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    // The monitor's change: its status and the setting go to the manager.
    BaseObject* didReceiveNotification(BaseString* name, BaseObject* data, BaseObject* sender);

    Reachability* monitor() const { return monitor_.get(); }

private:
    BaseConnectivityManagerCocoa();

    Ref<Reachability> monitor_;
};
