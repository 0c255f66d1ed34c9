#include "platform/ui/UIApplicationMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"

namespace {

// Records what the application told it, in order.
class RecordingDelegate : public UIApplicationDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>* log) : log_(log) {}
    bool application_didFinishLaunchingWithOptions(UIApplication*, NSDictionary* options) override
    {
        log_->push_back(std::string("launch window=") + (window() ? "yes" : "no") +
                        " tabs=" + (tabBarController() ? "yes" : "no"));
        Ref<NSObject> url = options->objectForKey(NSString::stringWithUTF8String(UIApplicationLaunchOptionsURLKey).get());
        if (auto* launchURL = dynamic_cast<NSURL*>(url.get()))
            log_->push_back("launch url " + launchURL->absoluteString()->text());
        NSRunLoop::mainRunLoop()->performBlock([] {
            UIApplication* application = UIApplication::sharedApplication();
            application->openURLFromSystem(NSURL::URLWithString(NSString::stringWithUTF8String("x://opened").get()));
            application->enterBackground();
            application->becomeActive();
            application->terminate();
        });
        return true;
    }
    bool application_handleOpenURL(UIApplication*, NSURL* url) override
    {
        log_->push_back("open " + url->absoluteString()->text());
        return true;
    }
    void applicationWillResignActive(UIApplication*) override { log_->push_back("resign"); }
    void applicationDidEnterBackground(UIApplication*) override { log_->push_back("background"); }
    void applicationDidBecomeActive(UIApplication*) override { log_->push_back("active"); }
    void applicationWillTerminate(UIApplication*) override { log_->push_back("terminate"); }

private:
    std::vector<std::string>* log_;
};

TEST(UIApplicationMainTest, LaunchesTheDelegateAndRunsUntilTermination)
{
    std::vector<std::string> log;
    UIApplicationLaunch launch;
    launch.makeDelegate = [&log] { return Ref<UIApplicationDelegate>(makeRef<RecordingDelegate>(&log)); };
    launch.launchURL = NSURL::URLWithString(NSString::stringWithUTF8String("file:///tmp/a.gpx").get());
    char name[] = "test";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(UIApplicationMain(1, argv, launch), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"launch window=yes tabs=yes", "launch url file:///tmp/a.gpx", "active",
                                             "open x://opened", "resign", "background", "active", "terminate"}));
    EXPECT_EQ(UIApplication::sharedApplication()->delegate(), nullptr);
}

TEST(UIApplicationMainTest, ExitingGoesThroughTheHookWhenOneIsSet)
{
    UIApplication* application = UIApplication::sharedApplication();
    int status = -1;
    application->setExitHandler([&status](int code) { status = code; });
    application->exitProcess(3);
    EXPECT_EQ(status, 3);
    application->reset();
}

}  // namespace
