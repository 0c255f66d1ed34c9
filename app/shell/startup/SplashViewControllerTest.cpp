/*
 * Runs the splash screen without the real loading, giving it small steps that record what
 * happened. The loading thread waits for the main thread at each message, so a test that starts it
 * must run the main loop until the hand-over has been seen. Layout tests skip the loading and
 * compare the progress group's position before and after a call. Device profile and orientation
 * are shared by the process, so tests set them before making a screen and the fixture puts them
 * back.
 */
#include "app/shell/startup/SplashViewController.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/shell/startup/StartupTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"

namespace {

// What the screen showed at each progress notification, and when the steps ran.
struct Recorder {
    // The loading steps add events from the queue's thread and the observer adds them from the
    // main thread.
    std::mutex mutex;
    std::vector<std::string> events;
    void add(std::string event)
    {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back(std::move(event));
    }
};

class SplashViewControllerTest : public ::testing::Test {
protected:
    // Restores the portrait phone even when a failed ASSERT has cut a test short, so no tablet or
    // landscape setting reaches the next test.
    ~SplashViewControllerTest() override
    {
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    // A splash screen that has appeared and handed over.
    Ref<SplashViewController> runSplash(SplashViewController::Loading loading, bool* handedOver)
    {
        // Replaces whatever hand-over the caller passed in. The flag must outlive the run, since
        // the lambda keeps the pointer.
        loading.loadControllers = [handedOver] { *handedOver = true; };
        Ref<SplashViewController> splash = SplashViewController::createController(std::move(loading));
        // Same order as a real appearance: the first call loads and lays out the view whose label
        // and bar the progress then changes.
        splash->viewWillAppear(false);
        splash->viewDidAppear(false);
        // The loop has to run here, because both the messages and the hand-over are delivered by
        // the main thread.
        EXPECT_TRUE(runMainLoopUntil([handedOver] { return *handedOver; }));
        return splash;
    }
};

TEST_F(SplashViewControllerTest, LoadingShowsEachMessageInOrderBeforeHandingOver)
{
    // Declared before the screen and so destroyed after it. The screen's destructor waits for its
    // queue, so no step can write to a recorder that is gone.
    Recorder recorder;
    SplashViewController::Loading loading;
    loading.loadDatabase = [&recorder] {
        recorder.add("load");
        Ref<NSMutableDictionary> info = NSMutableDictionary::dictionaryWithCapacity(2);
        info->setObject(nsString("Opening waypoints"), nsString("message"));
        info->setObject(NSNumber::numberWithDouble(0.5), nsString("progression"));
        // The step runs on the queue's thread but the observers touch views, so it posts from the
        // main thread. Waiting for delivery keeps this message ahead of the next one.
        NSRunLoop::performOnMainThread(
            [info] {
                NSNotificationCenter::defaultCenter()->postNotificationName(
                    nsString(SplashViewController::kLoadProgressNotification), nullptr, info);
            },
            true);
    };
    loading.importItems = [&recorder] { recorder.add("import"); };
    bool handedOver = false;
    loading.loadControllers = [&handedOver] { handedOver = true; };
    Ref<SplashViewController> splash = SplashViewController::createController(std::move(loading));
    SplashViewController* shown = splash.get();
    splash->viewWillAppear(false);
    splash->viewDidAppear(false);
    // Observed after the screen (the loading waits for the main loop): the
    // screen already shows each notification heard here.
    NSNotificationCenter::defaultCenter()->addObserver(
        &recorder,
        [&recorder, shown](NSNotification*) {
            // Text and progress are read back from the screen, not from the notification, so the
            // record shows what was displayed. to_string writes six decimals: 0.5 becomes
            // 0.500000.
            recorder.add(textOf(shown->progressLabel()->text()) + " @" +
                         std::to_string(shown->progressView()->progress()));
        },
        nsString(SplashViewController::kLoadProgressNotification).get(), nullptr);
    ASSERT_TRUE(runMainLoopUntil([&handedOver] { return handedOver; }));
    // Taken off before the checks, so the extra notification posted below adds no event and the
    // centre keeps no pointer to this local.
    NSNotificationCenter::defaultCenter()->removeObserver(&recorder);

    // Each step stands right after the message that announces it, or, for the first, before the
    // progress it reports itself. The events can be read without the lock because the hand-over is
    // queued after the last of them.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"load", "Opening waypoints @0.500000",
                                                         "Importing items, please wait... @1.000000", "import",
                                                         "Importation done @1.000000"}));
    // Handed over, the screen no longer follows the progress.
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString(SplashViewController::kLoadProgressNotification),
                                                                nullptr, nullptr);
    // The notification just sent has no user info, which would empty the label if the screen were
    // still listening. The unchanged text is therefore the proof.
    EXPECT_EQ(textOf(splash->progressLabel()->text()), "Importation done");
}

TEST_F(SplashViewControllerTest, AProgressWithoutItsEntriesShowsNothing)
{
    Ref<SplashViewController> splash = SplashViewController::createController({});
    // The bar and label do not exist until the view is loaded. The screen never appears here, so
    // no loading starts.
    splash->view();
    // A value other than zero, so that the return to zero below can be seen.
    splash->progressView()->setProgress(0.7f);
    auto notification = NSNotification::notificationWithName(nsString(SplashViewController::kLoadProgressNotification),
                                                             nullptr, NSMutableDictionary::dictionaryWithCapacity(0));
    // Called directly, because the screen begins to observe notifications only when it appears.
    splash->updateLoadProgression(notification.get());
    EXPECT_EQ(textOf(splash->progressLabel()->text()), "");
    EXPECT_EQ(splash->progressView()->progress(), 0.0f);
}

TEST_F(SplashViewControllerTest, TheProgressGroupMovesAsTheDeviceAndOrientationSay)
{
    struct Case {
        const char* name;
        UIDeviceProfile profile;
        UIInterfaceOrientation orientation;
        // Expected change of the group's vertical position in points; negative is up.
        double moved;
    };
    const Case cases[] = {
        {"tablet in landscape", UIDeviceProfile::tablet(), UIInterfaceOrientationLandscapeLeft, -62},
        {"tablet in portrait", UIDeviceProfile::tablet(), UIInterfaceOrientationPortrait, -84},
        {"phone of 480 points", UIDeviceProfile::phone(), UIInterfaceOrientationPortrait, 0},
        {"phone of 568 points", UIDeviceProfile::tallPhone(), UIInterfaceOrientationPortrait, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDevice::currentDevice()->setProfile(c.profile);
        // Set before the screen is made, since the layout reads device and orientation when it
        // runs.
        UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
        Ref<SplashViewController> splash = SplashViewController::createController({});
        // The group's place on the screen before the layout: its own y plus that of the view it
        // lies in.
        const double designed = splash->view()->frame().origin.y + splash->progressGroup()->frame().origin.y;
        splash->viewWillAppear(false);
        // The view's origin is counted before and after, so only the group's movement remains. For
        // the 568-point phone with its view at 0, that is 436 - 448 = -12.
        EXPECT_EQ(splash->progressGroup()->frame().origin.y - designed + splash->view()->frame().origin.y, c.moved);
        // rfind from position 0 finds the text only at the very start, so this checks the prefix
        // and leaves the version itself open.
        EXPECT_EQ(textOf(splash->versionLabel()->text()).rfind("Version ", 0), 0u);
        UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    }
}

TEST_F(SplashViewControllerTest, AUserRotationToPortraitMovesTheGroupUpAgain)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    bool handedOver = false;
    // After this the screen has appeared, so the rotation below is treated as the user's and moves
    // the group by 22 rather than by 0.
    Ref<SplashViewController> splash = runSplash({}, &handedOver);
    const double landscape = splash->progressGroup()->frame().origin.y;
    UIApplication::sharedApplication()->setStatusBarOrientation(UIInterfaceOrientationPortrait);
    // The screen compares its current orientation with the one last laid out and does not use the
    // argument.
    splash->didRotateFromInterfaceOrientation(UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(splash->progressGroup()->frame().origin.y, landscape - 22);
    // The same orientation again is no rotation.
    splash->didRotateFromInterfaceOrientation(UIInterfaceOrientationLandscapeLeft);
    // Had the second report been laid out again, the group would stand at landscape - 44.
    EXPECT_EQ(splash->progressGroup()->frame().origin.y, landscape - 22);
    EXPECT_TRUE(splash->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
    // The device is asked at each call, so the same screen gives the phone's answer once the
    // profile changes.
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    EXPECT_FALSE(splash->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
}

}  // namespace
