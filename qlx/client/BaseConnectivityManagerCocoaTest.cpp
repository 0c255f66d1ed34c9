// The platform side is made at program load and is reached here only through
// the reachability monitor it listens to: no test refers to the class, so
// this executable links it only as every program does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/reachability/Reachability.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/testing/NotificationCounter.h"

namespace {

class BaseConnectivityManagerCocoaTest : public EventLoopTest {
protected:
    ~BaseConnectivityManagerCocoaTest() override
    {
        Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
        BaseUserDefaults::standardUserDefaults(1)->setBoolForKey(false, &kEnable3GDownloadKey);
        loop->runOnce();
    }
    // The monitor made at program load starts half a second later, on the
    // main run loop (nothing happens when an earlier test let it start).
    // Its timer went by the system clock, up to a second ahead of the
    // manual clock's whole seconds.
    void letTheMonitorStart()
    {
        clock.advance(2);
        NSRunLoop::mainRunLoop()->runOnce();
        loop->runOnce();
    }

    TemporaryDevice device;
    BaseConnectivityManager* const manager = BaseConnectivityManager::sharedManager();
};

TEST_F(BaseConnectivityManagerCocoaTest, TheMonitorAndTheSettingDecideDownloads)
{
    letTheMonitorStart();
    // A known state, from which every case below is a change.
    manager->setState(false, false, false);
    loop->runOnce();
    struct Case {
        NetworkStatus status;
        bool mobileAllowed, internet, broadband, allowed;
    };
    for (const Case& c : {Case {ReachableViaWWAN, false, true, false, false},
                          Case {ReachableViaWWAN, true, true, false, true},
                          Case {ReachableViaWiFi, false, true, true, true},
                          Case {NotReachable, true, false, false, false}}) {
        SCOPED_TRACE(c.status);
        NotificationCounter changes(&kConnectivityStateChangedNotification);
        BaseUserDefaults::standardUserDefaults(1)->setBoolForKey(c.mobileAllowed, &kEnable3GDownloadKey);
        Reachability::setDeviceNetworkStatus(c.status);
        loop->runOnce();
        EXPECT_EQ(manager->isInternetAvailable(), c.internet);
        EXPECT_EQ(manager->isBroadbandAvailable(), c.broadband);
        EXPECT_EQ(manager->isDownloadAllowed(), c.allowed);
        EXPECT_GE(changes.count, 1);

        // Another monitor reports once as it starts: the same values again
        // change nothing and post nothing.
        const int before = changes.count;
        Ref<Reachability> other = Reachability::reachabilityWithHostName("other.example");
        ASSERT_TRUE(other->startNotifier());
        loop->runOnce();
        EXPECT_EQ(changes.count, before);
        EXPECT_EQ(manager->isInternetAvailable(), c.internet);
    }
}

// In a fresh run of this executable nobody asks for the monitor, yet a
// queued download waits for the network and starts once the monitor made at
// program load has reported.
TEST(BaseConnectivityManagerCocoa, AFreshProcessDownloadsOnceTheMonitorMadeAtLoadReports)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const char* failure = nullptr;
            {
                BaseAutoreleasePool pool;
                TemporaryDevice device;
                ManualClock clock;
                PlatformClock::setCurrent(&clock);
                ScriptedHttpServer server;
                server.setResource("/a", std::string(1000, 'a'));
                NotificationCounter completions(&kDownloadCompleteNotification);
                auto queue = BaseRef<BaseCurlDownloadQueue>::adopt(new BaseCurlDownloadQueue());
                queue->setPath(BaseString::stringWithCString((device.root() + "/DownloadQueue.json").c_str()));
                const std::string file = device.root() + "/a";
                queue->enqueue(BaseString::stringWithCString(server.url("/a").c_str()),
                               BaseString::stringWithCString(file.c_str()), nullptr, nullptr, false);
                if (BaseConnectivityManager::sharedManager()->isInternetAvailable() ||
                    queue->itemAtIndex(0)->state() != DownloadStateNew)
                    failure = "the download did not wait for the monitor's first report";

                clock.advance(2);  // see letTheMonitorStart
                NSRunLoop::mainRunLoop()->runOnce();
                const bool completed = eventually([&] {
                    BaseEventLoop::mainLoop()->runOnce();
                    return completions.count == 1;
                });
                if (!failure && !completed)
                    failure = "no transfer started after the monitor's first report";
                else if (!failure && TemporaryDevice::readFile(file) != std::string(1000, 'a'))
                    failure = "the file was not downloaded whole";
                PlatformClock::setCurrent(nullptr);
            }
            if (failure)
                std::fprintf(stderr, "%s\n", failure);
            std::exit(failure ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
