// Reachability, the simulated device's network reachability monitor. The
// device's network state (Wi-Fi, mobile network or none; Wi-Fi unless
// configured otherwise) is process-wide and set by the configuration or by
// tests; every started monitor announces a change of it with
// "kNetworkReachabilityChangedNotification" on the default platform centre,
// the monitor as object, on the thread that made the change. A monitor also
// reports once when it starts, as the platform's monitor does.
#pragma once

#include <atomic>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

enum NetworkStatus : int {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

extern const char* const kReachabilityChangedNotification;  // "kNetworkReachabilityChangedNotification"

class Reachability : public NSObject {
public:
    // A monitor of the path to the host; it reports nothing until started.
    static Ref<Reachability> reachabilityWithHostName(const std::string& hostName);
    ~Reachability() override;

    // Starts reporting changes (and reports once); false when already started.
    bool startNotifier();
    void stopNotifier();

    NetworkStatus currentReachabilityStatus() const;
    const std::string& hostName() const { return hostName_; }

    // The simulated device's network state.
    static NetworkStatus deviceNetworkStatus();
    // Stores the state; when it changed, every started monitor reports.
    static void setDeviceNetworkStatus(NetworkStatus status);

private:
    explicit Reachability(std::string hostName);
    void report();

    std::string hostName_;
    std::atomic<bool> started_ {false};
};
