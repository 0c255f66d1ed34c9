#include "qlx/client/BaseConnectivityManagerCocoa.h"

#include "platform/foundation/NSRunLoop.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

// The monitor watches the path to the add-on store's host.
constexpr const char* kWatchedHost = "www.pelindor.com";
constexpr double kStartDelay = 0.5;

}  // namespace

BaseConnectivityManagerCocoa::BaseConnectivityManagerCocoa()
    : monitor_(Reachability::reachabilityWithHostName(kWatchedHost))
{
    BaseAutoreleasePool pool;
    // The name is made here, not kept in a global of this file: this runs
    // from another file's static initialiser.
    NotificationCenter::defaultCenter()->addObserver(
        this, BaseString::stringWithCString(kReachabilityChangedNotification));
    Ref<Reachability> monitor = monitor_;
    NSRunLoop::mainRunLoop()->performAfterDelay([monitor] { monitor->startNotifier(); }, kStartDelay);
}

const char* BaseConnectivityManagerCocoa::className() const
{
    return "BaseConnectivityManagerCocoa";
}

BaseObject* BaseConnectivityManagerCocoa::handleRequest(BaseString* name, BaseObject* data, BaseObject* sender)
{
    return didReceiveNotification(name, data, sender);
}

BaseObject* BaseConnectivityManagerCocoa::didReceiveNotification(BaseString*, BaseObject*, BaseObject*)
{
    if (!monitor_)
        return nullptr;
    const bool mobileAllowed = BaseUserDefaults::standardUserDefaults(1)->boolForKey(&kEnable3GDownloadKey);
    const NetworkStatus status = monitor_->currentReachabilityStatus();
    BaseConnectivityManager::sharedManager()->setState(status != NotReachable, status == ReachableViaWiFi,
                                                       mobileAllowed);
    return nullptr;
}
