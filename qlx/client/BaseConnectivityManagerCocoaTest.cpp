#include "qlx/client/BaseConnectivityManagerCocoa.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/eventloop/EventLoopTestSupport.h"

namespace {

class BaseConnectivityManagerCocoaTest : public EventLoopTest {
protected:
    ~BaseConnectivityManagerCocoaTest() override
    {
        Reachability::setDeviceNetworkStatus(ReachableViaWiFi);
        BaseUserDefaults::standardUserDefaults(1)->setBoolForKey(false, &kEnable3GDownloadKey);
        loop->runOnce();
    }
    // The monitor starts half a second after the first use, on the main run loop.
    void startMonitor()
    {
        BaseConnectivityManagerCocoa::sharedInstance();
        clock.advance(1);
        NSRunLoop::mainRunLoop()->runOnce();
        loop->runOnce();
    }

    TemporaryDevice device;
    BaseConnectivityManager* const manager = BaseConnectivityManager::sharedManager();
};

TEST_F(BaseConnectivityManagerCocoaTest, TheMonitorAndTheSettingDecideDownloads)
{
    startMonitor();
    ASSERT_TRUE(BaseConnectivityManagerCocoa::sharedInstance()->monitor());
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

        // The same report again changes nothing and posts nothing.
        const int before = changes.count;
        BaseConnectivityManagerCocoa::sharedInstance()->didReceiveNotification(nullptr, nullptr, nullptr);
        loop->runOnce();
        EXPECT_EQ(changes.count, before);
    }
}

}  // namespace
