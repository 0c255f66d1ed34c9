/*
 * Checks the order, the network gate and the notifications of the request queues with real
 * transfers from a scripted server. Most tests stop the first body after ten bytes, queue more
 * requests behind it, release it and compare the order of the recorded callbacks. Retry timers run
 * on a manual clock, so a retry comes due only when a test advances it; runLoopUntil measures its
 * own limit on the real steady clock. Network status, alerts and the keep-awake functions are
 * shared by the whole process, so the fixture puts them back after each test.
 */
#include "kit/communication/QueuedRequestsManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/communication/CommunicationTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"
#include "qlx/client/ClientTestSupport.h"

namespace {

class QueuedRequestsManagerTest : public testing::Test {
protected:
    QueuedRequestsManagerTest()
    {
        // Set before a manager exists, so that its retry timers are measured on this clock.
        PlatformClock::setCurrent(&clock);
        server.setResource("/a", "a");
        server.setResource("/b", "b");
        server.setResource("/c", "c");
        // The one body longer than the ten bytes the tests let through, so it can be held half
        // way.
        server.setResource("/slow", std::string(100, 's'));
    }
    ~QueuedRequestsManagerTest() override
    {
        server.releaseBody();
        if (manager)
            manager->cancelAllDownloads();
        // The observers capture this fixture and must be gone before it is.
        NSNotificationCenter::defaultCenter()->removeObserver(this);
        Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
        AlertPresenter::sharedPresenter()->reset();
        // The installed functions may capture locals of a test body that has already ended, so
        // they must not be called again.
        QueuedRequestsManager::setKeepAwake({});
        // The manager goes while the manual clock is still current, since its destructor
        // invalidates a timer that was set on it.
        manager.reset();
        PlatformClock::setCurrent(nullptr);
    }

    void makeManager(bool wifiOnly) { observe(QueuedRequestsManager::managerWithWifiOnly(wifiOnly)); }
    void observe(Ref<QueuedRequestsManager> observed)
    {
        manager = std::move(observed);
        // The manager is passed as the object, so posts of other managers are not counted.
        for (const char* name :
             {kRequestQueueStartedNotification, kRequestQueueCompleteNotification, kNetworkStateChangedNotification})
            NSNotificationCenter::defaultCenter()->addObserver(
                this, [this](NSNotification* n) { ++posts[n->name()->text()]; },
                NSString::stringWithUTF8String(name).get(), manager.get());
    }
    Ref<AsynchronousRemoteDataObject> enqueue(const char* path, bool highPriority = false,
                                              AsynchronousRemoteDataObject::Method method = &CallbackTarget::record)
    {
        auto request =
            AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(server.url(path), target, method, nullptr);
        // Must come before enqueueing, because the place in the queue is chosen at that moment and
        // not revised.
        request->setHighPriority(highPriority);
        manager->enqueueRequest(request.get());
        return request;
    }
    // Lets the retry timer come due.
    void nextRetry()
    {
        // Matches the default retry interval of 5 seconds; the single turn of the run loop then
        // fires the timer.
        clock.advance(5);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Joins the last path parts in callback order: calls for /slow and then /a give "slowa".
    std::string order() const
    {
        std::string urls;
        for (const auto& call : target->calls)
            urls += call.url.substr(call.url.rfind('/') + 1);
        return urls;
    }

    ManualClock clock;
    TemporaryDevice device;
    ScriptedHttpServer server;
    Ref<CallbackTarget> target {new CallbackTarget()};
    Ref<QueuedRequestsManager> manager;
    std::map<std::string, int> posts;
};

TEST_F(QueuedRequestsManagerTest, DataRequestsRunOneAtATime)
{
    makeManager(false);
    server.holdBodiesAfter(10);
    auto first = enqueue("/slow");
    auto second = enqueue("/a");
    EXPECT_TRUE(first->started());
    EXPECT_FALSE(second->started());
    // The second enqueue found the front request already running and posted nothing.
    EXPECT_EQ(posts["RequestQueueStarted"], 1);
    server.releaseBody();
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 2; }));
    EXPECT_EQ(order(), "slowa");
    EXPECT_EQ(posts["RequestQueueStarted"], 2);
    // The loop stops after the turn that delivers the second callback, so the queue must have been
    // checked again within that same turn.
    EXPECT_EQ(posts["RequestQueueComplete"], 1);
    EXPECT_EQ(manager->dataQueueCount(), 0u);
}

TEST_F(QueuedRequestsManagerTest, TheScreenIsKeptAwakeForEachStartAndReleasedWhenTheDataQueueEmpties)
{
    int taken = 0, givenBack = 0;
    QueuedRequestsManager::setKeepAwake({[&taken] { ++taken; }, [&givenBack] { ++givenBack; }});
    makeManager(false);
    server.holdBodiesAfter(10);
    enqueue("/slow");
    enqueue("/a");
    EXPECT_EQ(taken, 1) << "the waiting request takes nothing yet";
    EXPECT_EQ(givenBack, 0);
    server.releaseBody();
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 2; }));
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(givenBack, 1);

    // Offline, nothing starts and nothing is taken.
    Reachability::setDeviceNetworkStatus(NotReachable);
    // The new manager learns of the lost network from its monitor's first report, so it is offline
    // before anything is queued.
    makeManager(false);
    enqueue("/b");
    EXPECT_EQ(taken, 2);
}

TEST_F(QueuedRequestsManagerTest, HighPriorityRequestsWaitNewestFirst)
{
    makeManager(false);
    server.holdBodiesAfter(10);
    // The first request finds an empty queue and becomes the front. Then /a goes to index 1, /b
    // goes to index 1 before it, and /c goes to the end: slow, b, a, c.
    enqueue("/slow", true);
    enqueue("/a", true);
    enqueue("/b", true);
    enqueue("/c", false);
    server.releaseBody();
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 4; }));
    EXPECT_EQ(order(), "slowbac");
}

TEST_F(QueuedRequestsManagerTest, AFailingCallbackDoesNotStopTheQueue)
{
    makeManager(false);
    // This callback records its call before it throws, so both letters appear only if the failed
    // request still left the queue.
    enqueue("/a", false, &CallbackTarget::fail);
    enqueue("/b");
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 2; }));
    EXPECT_EQ(order(), "ab");
}

TEST_F(QueuedRequestsManagerTest, OnTheMobileNetworkFilesWaitForTheUsersAnswer)
{
    // The shared manager: a file download can only be queued through it. Its
    // question is asked once per run, so no other test may bring it up.
    Reachability::setDeviceNetworkStatus(ReachableViaWWAN);
    observe(QueuedRequestsManager::sharedManager());
    ASSERT_TRUE(manager->wifiOnly());
    EXPECT_TRUE(manager->internetAvailable());
    EXPECT_FALSE(manager->isWifiReachable());
    // Without Wi-Fi this arms the retry timer, which is still pending through the next steps.
    auto data = enqueue("/a");
    EXPECT_TRUE(manager->waitingForWifi());
    nextRetry();
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownAlerts().empty());  // data alone never asks

    auto file = AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(server.url("/b"), target,
                                                                         &CallbackTarget::record, nullptr);
    // This queues the file in the shared manager itself. The pending timer makes that check return
    // early, so the question appears only at the next retry.
    file->downloadToFile(device.root() + "/b");
    EXPECT_FALSE(file->started());
    nextRetry();
    auto alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title()->text(), "Télécharger avec le réseau mobile ?");
    nextRetry();
    EXPECT_EQ(AlertPresenter::sharedPresenter()->shownAlerts().size(), 1u);  // asked once only
    EXPECT_FALSE(file->started());

    // Answer 1 is OK. It drops the pending timer and starts both queues, so the clock need not be
    // advanced.
    AlertPresenter::sharedPresenter()->pushAnswer(1);
    // The file and the data request run side by side, so only their number is checked, not their
    // order.
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 2; }));
    // The shared manager keeps this setting for the rest of the process, so later tests cannot
    // expect it to hold files back.
    EXPECT_FALSE(manager->wifiOnly());
    EXPECT_EQ(TemporaryDevice::readFile(device.root() + "/b"), "b");
}

TEST_F(QueuedRequestsManagerTest, OfflineRequestsStartAtTheRetryAfterTheNetworkCameBack)
{
    Reachability::setDeviceNetworkStatus(NotReachable);
    makeManager(false);
    // Being offline arms the retry timer, which the return of the network does not shorten.
    auto request = enqueue("/a");
    EXPECT_FALSE(request->started());
    Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
    EXPECT_FALSE(request->started());  // a change alone starts nothing
    nextRetry();
    EXPECT_TRUE(request->started());
    ASSERT_TRUE(runLoopUntil([&] { return target->calls.size() == 1; }));
}

TEST_F(QueuedRequestsManagerTest, ReachabilityStatusesSetTheFlags)
{
    makeManager(false);
    struct Case {
        NetworkStatus status;
        bool internet, wifi;
    };
    int changes = posts["NETWORK_STATE_CHANGED"];
    // Each status differs from the one before, beginning from the Wi-Fi state the fixture
    // restores, so each step is a real change.
    for (const Case& c : {Case {ReachableViaWWAN, true, false}, Case {NotReachable, false, false},
                          Case {ReachableViaWiFi, true, true}}) {
        Reachability::setDeviceNetworkStatus(c.status);
        EXPECT_EQ(manager->isHostReachable(), c.internet) << c.status;
        EXPECT_EQ(manager->isWifiReachable(), c.wifi) << c.status;
        // Every started monitor reports, the shared managers' too.
        EXPECT_GT(posts["NETWORK_STATE_CHANGED"], changes);
        changes = posts["NETWORK_STATE_CHANGED"];
    }
}

TEST_F(QueuedRequestsManagerTest, CancellingEverythingLeavesTheManagerIdle)
{
    makeManager(false);
    server.holdBodiesAfter(10);
    enqueue("/slow");
    enqueue("/a");
    // One request is running and one is waiting here; both must go without a callback.
    manager->cancelAllDownloads();
    EXPECT_EQ(manager->dataQueueCount(), 0u);
    server.releaseBody();
    // A turn with the body released gives a callback that survived the cancel its chance to
    // appear.
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_TRUE(target->calls.empty());
}

}  // namespace
