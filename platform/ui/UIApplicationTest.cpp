#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

TEST(UIApplicationTest, TerminateTellsItsObserversThenEndsTheMainRunLoop)
{
    UIApplication* application = UIApplication::sharedApplication();
    int heard = 0;
    const NSObject* sender = nullptr;
    NSNotificationCenter::defaultCenter()->addObserver(
        &heard,
        [&](NSNotification* notification) {
            ++heard;
            sender = notification->object();
        },
        NSString::stringWithUTF8String(UIApplicationWillTerminateNotification).get(), nullptr);

    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->performBlock([application] { application->terminate(); });
    loop->run();  // returns only once the run loop was stopped
    NSNotificationCenter::defaultCenter()->removeObserver(&heard);

    EXPECT_EQ(heard, 1);
    EXPECT_EQ(sender, application);
}

}  // namespace
