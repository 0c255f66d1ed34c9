#include "platform/reachability/Reachability.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"

const char* const kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

namespace {

std::atomic<NetworkStatus> deviceStatus {ReachableViaWiFi};

// The started monitors, not retained: each leaves the list before it goes.
std::mutex monitorsLock;
std::vector<Reachability*>& startedMonitors()
{
    static std::vector<Reachability*> monitors;
    return monitors;
}

}  // namespace

Ref<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName)
{
    return Ref<Reachability>(new Reachability(hostName));
}

Reachability::Reachability(std::string hostName) : hostName_(std::move(hostName)) {}

Reachability::~Reachability()
{
    stopNotifier();
}

bool Reachability::startNotifier()
{
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        if (started_.exchange(true))
            return false;
        startedMonitors().push_back(this);
    }
    report();
    return true;
}

void Reachability::stopNotifier()
{
    std::lock_guard<std::mutex> guard(monitorsLock);
    if (!started_.exchange(false))
        return;
    auto& monitors = startedMonitors();
    monitors.erase(std::remove(monitors.begin(), monitors.end(), this), monitors.end());
}

NetworkStatus Reachability::currentReachabilityStatus() const
{
    return deviceStatus.load();
}

NetworkStatus Reachability::deviceNetworkStatus()
{
    return deviceStatus.load();
}

void Reachability::setDeviceNetworkStatus(NetworkStatus status)
{
    if (deviceStatus.exchange(status) == status)
        return;
    std::vector<Ref<Reachability>> monitors;
    {
        std::lock_guard<std::mutex> guard(monitorsLock);
        for (Reachability* monitor : startedMonitors())
            monitors.emplace_back(monitor);
    }
    for (const auto& monitor : monitors)
        monitor->report();
}

void Reachability::report()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(kReachabilityChangedNotification), Ref<NSObject>(this), nullptr);
}
