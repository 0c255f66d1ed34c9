// BaseConnectivityManagerCocoa, the platform side of the connectivity
// manager: it feeds BaseConnectivityManager from the platform's reachability
// monitor. The one instance is made by a static initialiser at program load,
// on the main thread (see BaseConnectivityManager.cpp); it starts the monitor
// 0.5 s later on the main run loop, and each report of the monitor (reaching
// the base centre through the event loop's bridge) sets the manager's state.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/reachability/Reachability.h"
#include "qlx/core/BaseObject.h"

class BaseConnectivityManagerCocoa : public BaseObject {
public:
    // Runs before main: it reads no global of another file that has an
    // initialiser of its own, which may not have run yet.
    BaseConnectivityManagerCocoa();

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    // The monitor's change: its status and the setting go to the manager.
    BaseObject* didReceiveNotification(BaseString* name, BaseObject* data, BaseObject* sender);

private:
    Ref<Reachability> monitor_;
};
