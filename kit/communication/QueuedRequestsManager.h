// QueuedRequestsManager, the queues of remote data requests: one request
// into memory and one into a file run at a time, the others wait in order.
// It follows the device's reachability and, told to download only over
// Wi-Fi, holds the queues back while the device is not on Wi-Fi, checking
// again every few seconds and asking the user once whether to download
// files over the mobile network.
//
// Posts on the platform centre, the manager as object: "RequestQueueStarted",
// "RequestQueueComplete" and "NETWORK_STATE_CHANGED". Requests are queued,
// started and completed on the main thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/reachability/Reachability.h"
#include "platform/ui/UIAlertViewDelegate.h"

class AsynchronousRemoteDataObject;

extern const char* const kRequestQueueStartedNotification;   // "RequestQueueStarted"
extern const char* const kRequestQueueCompleteNotification;  // "RequestQueueComplete"
extern const char* const kNetworkStateChangedNotification;   // "NETWORK_STATE_CHANGED"

class QueuedRequestsManager : public NSObject, public UIAlertViewDelegate {
public:
    // Wi-Fi only; every queued request that is not high priority.
    static QueuedRequestsManager* sharedManager();
    // Not Wi-Fi only; the high-priority requests.
    static QueuedRequestsManager* sharedManagerHighPriority();
    // A manager of its own, with its reachability monitor started.
    static Ref<QueuedRequestsManager> managerWithWifiOnly(bool wifiOnly);
    ~QueuedRequestsManager() override;

    void enqueueRequest(AsynchronousRemoteDataObject* request);
    void requestDidComplete(AsynchronousRemoteDataObject* request);
    // Cancels every queued request; no check follows, nothing is posted.
    void cancelAllDownloads();
    // Starts what may start; also run by the retry timer.
    void startFirstRequestIfNeeded();

    // What keeps the screen awake while requests run: `take` before a request
    // starts, `giveBack` each time the data queue is found empty. Installed by
    // the application at start (none by default); called on the main thread.
    struct KeepAwake {
        std::function<void()> take;
        std::function<void()> giveBack;
    };
    static void setKeepAwake(KeepAwake keepAwake);
    static const KeepAwake& keepAwake();

    void setWifiOnly(bool value);
    bool wifiOnly() const;
    bool waitingForWifi() const;
    bool internetAvailable() const;
    bool connectedWithWIFI() const;
    bool isWifiReachable() const { return connectedWithWIFI(); }
    bool isHostReachable() const { return internetAvailable(); }
    void setDownloadCheckTimer(double seconds);
    size_t dataQueueCount() const;
    size_t fileQueueCount() const;

    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

private:
    explicit QueuedRequestsManager(bool wifiOnly);
    void reachabilityChanged(NSNotification* notification);
    void scheduleRetry();
    void requestDownloadOver3G();
    void post(const char* name);

    mutable std::recursive_mutex lock_;
    std::vector<Ref<AsynchronousRemoteDataObject>> dataQueue_;
    std::vector<Ref<AsynchronousRemoteDataObject>> fileQueue_;
    bool wifiOnly_;
    bool waitingForWifi_ = false;
    Ref<NSTimer> retryTimer_;
    Ref<Reachability> monitor_;
    bool internetAvailable_ = false;
    bool connectedWithWIFI_ = false;
    bool downloadOver3GrequestSent_ = false;
    double downloadCheckTimer_ = 5.0;
};
