/*
 * Keeps two queues, for replies in memory and for file downloads, and lets the front request of
 * each run. A running request stays at the front until requestDidComplete or cancelAllDownloads
 * takes it out. Enqueueing, completion, the retry timer and the user's consent all lead to
 * startFirstRequestIfNeeded, the one place that starts requests. Without a suitable network it
 * arms a one-shot timer and does nothing more until that timer has gone. Reachability reports only
 * update the flags it reads. The lock guards queues, flags and timer, and notifications are posted
 * after it is released.
 */
#include "kit/communication/QueuedRequestsManager.h"

#include <algorithm>

#include "kit/communication/AsynchronousRemoteDataObject.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIAlertView.h"

const char* const kRequestQueueStartedNotification = "RequestQueueStarted";
const char* const kRequestQueueCompleteNotification = "RequestQueueComplete";
const char* const kNetworkStateChangedNotification = "NETWORK_STATE_CHANGED";

namespace {

// The monitor watches the path to the add-on store's host.
constexpr char kWatchedHost[] = "www.pelindor.com";

}  // namespace

QueuedRequestsManager* QueuedRequestsManager::sharedManager()
{
    // The temporary reference lasts until this statement ends, so the manager is still alive when
    // keptForever receives the bare pointer.
    static QueuedRequestsManager* const shared = keptForever(managerWithWifiOnly(true).get());
    return shared;
}

QueuedRequestsManager* QueuedRequestsManager::sharedManagerHighPriority()
{
    static QueuedRequestsManager* const shared = keptForever(managerWithWifiOnly(false).get());
    return shared;
}

// The constructor registers the observer before the monitor is started here, so the first report
// is heard and sets the network flags, which begin as false.
Ref<QueuedRequestsManager> QueuedRequestsManager::managerWithWifiOnly(bool wifiOnly)
{
    Ref<QueuedRequestsManager> manager(new QueuedRequestsManager(wifiOnly));
    // Started once the manager is held: the first report posts it as object.
    manager->monitor_->startNotifier();
    return manager;
}

QueuedRequestsManager::QueuedRequestsManager(bool wifiOnly)
    : wifiOnly_(wifiOnly), monitor_(Reachability::reachabilityWithHostName(kWatchedHost))
{
    // Room set aside, not a limit: a fifty-first request is queued like the others.
    dataQueue_.reserve(50);
    fileQueue_.reserve(50);
    // The null object means reports from any monitor are heard, so the handler reads the status
    // from the notification's own object.
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification* notification) { reachabilityChanged(notification); },
        nsString(kReachabilityChangedNotification).get(), nullptr);
}

QueuedRequestsManager::~QueuedRequestsManager()
{
    // The observer and the retry timer both hold a bare pointer to this manager, so both must be
    // withdrawn before its members go.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    monitor_->stopNotifier();
    if (retryTimer_)
        retryTimer_->invalidate();
    // Requests still running must not report to a manager that has gone.
    for (const auto* queue : {&dataQueue_, &fileQueue_}) {
        for (const auto& request : *queue)
            request->setQueueManager(nullptr);
    }
}

void QueuedRequestsManager::enqueueRequest(AsynchronousRemoteDataObject* request)
{
    if (!request)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        request->setQueueManager(this);
        Ref<AsynchronousRemoteDataObject> held(request);
        // Files are sorted out first, so priority has no effect on them. A high-priority data
        // request goes to index 1, behind the front one, which may be running: with R running and
        // X waiting, adding Y gives R, Y, X. The newest therefore goes first among those waiting.
        if (request->isFileDownload())
            fileQueue_.push_back(held);
        else if (request->highPriority() && !dataQueue_.empty())
            dataQueue_.insert(dataQueue_.begin() + 1, held);
        else
            dataQueue_.push_back(held);
    }
    // Called after the guard has ended, so that observers of the notification it may post do not
    // run under the lock.
    startFirstRequestIfNeeded();
}

// Looks in both queues by pointer; a request found in neither changes nothing, but the check for
// the next start still runs. Erasing may drop the last reference, so the request must not be used
// after that.
void QueuedRequestsManager::requestDidComplete(AsynchronousRemoteDataObject* request)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (auto* queue : {&dataQueue_, &fileQueue_})
            queue->erase(std::remove_if(queue->begin(), queue->end(),
                                        [request](const auto& queued) { return queued.get() == request; }),
                         queue->end());
    }
    startFirstRequestIfNeeded();
}

void QueuedRequestsManager::cancelAllDownloads()
{
    // Takes over the references, so the requests live through their cancel. The cancels run
    // without the lock and with the queues already empty, so a request that reports back finds
    // nothing to remove.
    std::vector<Ref<AsynchronousRemoteDataObject>> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        cancelled = std::move(fileQueue_);
        cancelled.insert(cancelled.end(), dataQueue_.begin(), dataQueue_.end());
        // A moved-from vector has no guaranteed content, so it is emptied explicitly.
        fileQueue_.clear();
        dataQueue_.clear();
    }
    for (const auto& request : cancelled)
        request->cancel();
}

namespace {

QueuedRequestsManager::KeepAwake& installedKeepAwake()
{
    // Allocated once and not deleted, so it stays usable while other static objects are being
    // destroyed. All managers share it.
    static QueuedRequestsManager::KeepAwake& installed = *new QueuedRequestsManager::KeepAwake();
    return installed;
}

}  // namespace

void QueuedRequestsManager::setKeepAwake(KeepAwake keepAwake) { installedKeepAwake() = std::move(keepAwake); }

const QueuedRequestsManager::KeepAwake& QueuedRequestsManager::keepAwake() { return installedKeepAwake(); }

void QueuedRequestsManager::startFirstRequestIfNeeded()
{
    const char* posted = nullptr;
    const KeepAwake& awake = keepAwake();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // A pending timer blocks every start, even when the network is back, and this also keeps a
        // second timer from being armed.
        if (retryTimer_)
            return;
        if (wifiOnly_) {
            if (!connectedWithWIFI_) {
                waitingForWifi_ = true;
                scheduleRetry();
                // Data requests alone wait silently; only a waiting file is worth the question.
                if (!fileQueue_.empty())
                    requestDownloadOver3G();
                return;
            }
            waitingForWifi_ = false;
        } else {
            if (!internetAvailable_) {
                scheduleRetry();
                return;
            }
            waitingForWifi_ = false;
        }
        // Each queue is looked at separately, so a file and a data request can run side by side.
        // Starting a file posts nothing; the notification depends on the data queue alone.
        if (!fileQueue_.empty() && !fileQueue_.front()->started()) {
            if (awake.take)
                awake.take();
            fileQueue_.front()->start();
        }
        if (!dataQueue_.empty()) {
            if (!dataQueue_.front()->started()) {
                // Takes and give-backs do not pair up: two data requests run in a row give two
                // takes and one give-back, so the installed functions must not count on a balance.
                if (awake.take)
                    awake.take();
                dataQueue_.front()->start();
                posted = kRequestQueueStartedNotification;
            }
        } else {
            posted = kRequestQueueCompleteNotification;
        }
    }
    // Comparing pointers is enough, because posted is only set from these same constants.
    if (posted == kRequestQueueCompleteNotification && awake.giveBack)
        awake.giveBack();
    if (posted)
        post(posted);
}

// The caller must hold the lock. The interval is read now, so a later change applies from the next
// timer on.
void QueuedRequestsManager::scheduleRetry()
{
    retryTimer_ = NSTimer::scheduledTimerWithTimeInterval(downloadCheckTimer_, false, [this](NSTimer* timer) {
        // The run loop holds the firing timer: forgetting it here is safe.
        timer->invalidate();
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            retryTimer_.reset();
        }
        // Must follow the reset above, or the check would see a pending timer and return. If the
        // network is still unsuitable, the check arms the next timer.
        startFirstRequestIfNeeded();
    });
}

void QueuedRequestsManager::requestDownloadOver3G()
{
    // While offline the question is not used up, so it can still be asked once a mobile network
    // appears.
    if (downloadOver3GrequestSent_ || !internetAvailable_ || connectedWithWIFI_)
        return;
    downloadOver3GrequestSent_ = true;
    // These texts are shown as they are, in every language.
    Ref<UIAlertView> alert(new UIAlertView(
        nsString("Télécharger avec le réseau mobile ?"),
        nsString("Votre appareil n'est actuellement pas connecté a un réseau WIFI. Souhaitez-vous télécharger les "
             "contenus avec le réseau mobile ? Attention, ceci pourrait occasioner des frais supplémentaires."),
        this, nsString("Annuler"), {nsString("OK")}));
    alert->show();
}

void QueuedRequestsManager::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    // Index 0 is the cancel button and 1 is OK. After a refusal the manager keeps waiting for
    // Wi-Fi and does not ask again.
    if (buttonIndex <= 0)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // With the timer still set, the check below would return at once and the consent would
        // take effect only at the next retry.
        if (retryTimer_) {
            retryTimer_->invalidate();
            retryTimer_.reset();
        }
        wifiOnly_ = false;
    }
    startFirstRequestIfNeeded();
}

void QueuedRequestsManager::reachabilityChanged(NSNotification* notification)
{
    auto* monitor = dynamic_cast<Reachability*>(notification->object());
    if (!monitor)
        return;
    const NetworkStatus status = monitor->currentReachabilityStatus();
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Both flags change under one guard, so a start check cannot see a new value beside an old
        // one.
        internetAvailable_ = status != NotReachable;
        connectedWithWIFI_ = status == ReachableViaWiFi;
    }
    post(kNetworkStateChangedNotification);
}

void QueuedRequestsManager::post(const char* name)
{
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(name), Ref<NSObject>(this), nullptr);
}

// Starts nothing and leaves a pending timer alone, so the new value counts from the next check.
void QueuedRequestsManager::setWifiOnly(bool value)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    wifiOnly_ = value;
}

bool QueuedRequestsManager::wifiOnly() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return wifiOnly_;
}

// Tells what the last full check found; the return of Wi-Fi does not clear it until the retry has
// run.
bool QueuedRequestsManager::waitingForWifi() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return waitingForWifi_;
}

bool QueuedRequestsManager::internetAvailable() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return internetAvailable_;
}

bool QueuedRequestsManager::connectedWithWIFI() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return connectedWithWIFI_;
}

void QueuedRequestsManager::setDownloadCheckTimer(double seconds)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    downloadCheckTimer_ = seconds;
}

// Includes the request now running, which stays queued until it completes.
size_t QueuedRequestsManager::dataQueueCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return dataQueue_.size();
}

size_t QueuedRequestsManager::fileQueueCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fileQueue_.size();
}
