// The navigation and tab bar controllers share how they show a child screen:
// the same order of loading and appearing, the same handing on of their own
// coming and going, and bars spanning their edge. One table runs over both.
#include "platform/ui/UIContainerViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

namespace {

using Log = std::vector<std::string>;

// Writes each callback it gets into a log shared by several screens, so one list shows the order
// of events across them.
class Screen : public UIViewController {
public:
    Screen(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { log_->push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_->push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " didDisappear"); }

private:
    std::string name_;
    // Not owned; the log must outlive the screen, which writes to it on every callback.
    Log* log_;
};

// One way of holding two screens: the first shown at the start, `showSecond`
// brings the second; `bars` lists the container's visible bars, top first.
struct Container {
    std::string name;
    // Gets both screens because a tab bar controller takes all its children at once, while the
    // navigation entries ignore the second until it is pushed.
    std::function<Ref<UIViewController>(Ref<UIViewController> first, Ref<UIViewController> second)> make;
    std::function<void(UIViewController* container, Ref<UIViewController> second)> showSecond;
    std::function<std::vector<UIView*>(UIViewController* container)> bars;
    // In a 480 × 300 container: where the shown screen and each bar sit.
    CGRect content;
    // In the same order as `bars` returns them. A 44-point navigation bar leaves 300 - 44 = 256
    // for the content; a toolbar starting at 256 cuts that to 212; a 49-point tab bar starts at
    // 251, which is also the content's height.
    std::vector<CGRect> barFrames;
};

// Within an entry the callbacks static_cast the container to the class its own `make` created, so
// they must be changed together. A new kind of container needs only another entry here to go
// through the tests below.
const std::vector<Container>& containers()
{
    static const std::vector<Container> all{
        {"navigation",
         [](Ref<UIViewController> first, Ref<UIViewController>) { return makeRef<UINavigationController>(first); },
         [](UIViewController* c, Ref<UIViewController> second) {
             // Pushed with animation, yet the tests read the log straight after the call, so the
             // swap's callbacks have to arrive before it returns.
             static_cast<UINavigationController*>(c)->pushViewController(second, true);
         },
         [](UIViewController* c) {
             return std::vector<UIView*>{static_cast<UINavigationController*>(c)->navigationBar()};
         },
         CGRectMake(0, 44, 480, 256),
         {CGRectMake(0, 0, 480, 44)}},
        {"navigation with a toolbar",
         [](Ref<UIViewController> first, Ref<UIViewController>) {
             auto navigation = makeRef<UINavigationController>(first);
             // Shown before the container reaches a window, so the toolbar already counts in the
             // first layout.
             navigation->setToolbarHidden(false);
             return navigation;
         },
         [](UIViewController* c, Ref<UIViewController> second) {
             static_cast<UINavigationController*>(c)->pushViewController(second, true);
         },
         [](UIViewController* c) {
             auto* navigation = static_cast<UINavigationController*>(c);
             return std::vector<UIView*>{navigation->navigationBar(), navigation->toolbar()};
         },
         CGRectMake(0, 44, 480, 212),
         {CGRectMake(0, 0, 480, 44), CGRectMake(0, 256, 480, 44)}},
        {"tabs",
         [](Ref<UIViewController> first, Ref<UIViewController> second) {
             auto tabs = makeRef<UITabBarController>();
             // Handing over the second screen must not load it; the swap test asserts that it is
             // still unloaded at this stage.
             tabs->setViewControllers({first, second});
             return tabs;
         },
         [](UIViewController* c, Ref<UIViewController>) { static_cast<UITabBarController*>(c)->setSelectedIndex(1); },
         [](UIViewController* c) { return std::vector<UIView*>{static_cast<UITabBarController*>(c)->tabBar()}; },
         CGRectMake(0, 0, 480, 251),
         {CGRectMake(0, 251, 480, 49)}},
    };
    return all;
}

class UIContainerViewControllerTest : public ::testing::Test {
protected:
    // The device and application are shared by the whole process, so each test starts from a set
    // profile and a reset application. The profile comes first, before the screen's bounds are
    // read for the window.
    void SetUp() override
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    // Members are destroyed in reverse order, `log` before `window`, so the window is let go here,
    // while screens it may still hold can write to the log.
    void TearDown() override
    {
        window.reset();
        UIApplication::sharedApplication()->reset();
    }

    Ref<UIWindow> window;
    Log log;
};

// Runs the on-screen path of swapViews for each kind of container and compares whole logs, so an
// extra or repeated callback fails as surely as a wrong order.
TEST_F(UIContainerViewControllerTest, TheNewcomerLoadsBeforeTheLeavingScreenHearsOfTheSwap)
{
    for (const Container& kind : containers()) {
        SCOPED_TRACE(kind.name);
        // Drops whatever the previous round logged after its last check.
        log.clear();
        auto first = makeRef<Screen>("first", &log);
        auto second = makeRef<Screen>("second", &log);
        Ref<UIViewController> container = kind.make(first, second);
        window->setRootViewController(container);
        EXPECT_EQ(log, (Log{"first load", "first willAppear", "first didAppear"}));
        ASSERT_FALSE(second->isViewLoaded());

        log.clear();
        kind.showSecond(container.get(), second);
        // The load comes first because swapViews asks for the new view before it tells the old
        // screen anything; both calls to the leaving screen then finish before the newcomer hears
        // of appearing.
        EXPECT_EQ(log, (Log{"second load", "first willDisappear", "first didDisappear", "second willAppear",
                            "second didAppear"}));
        // The shown view must be a direct child of the container's view, with no wrapper between
        // them.
        EXPECT_EQ(second->view()->superview(), container->view());
        EXPECT_EQ(first->view()->superview(), nullptr);
        EXPECT_TRUE(second->isAppearing());
        EXPECT_FALSE(first->isAppearing());
        // Takes this container off the window while both its screens still exist, before the next
        // kind moves in.
        window->setRootViewController(nullptr);
    }
}

// No child is swapped here: the container itself is presented and dismissed, so the events reach
// the first screen through the container's own appearance methods.
TEST_F(UIContainerViewControllerTest, TheShownScreenHearsTheContainerComeAndGo)
{
    // A plain controller that writes no log, so the entries come from the container's screens
    // alone.
    auto presenter = makeRef<UIViewController>();
    window->setRootViewController(presenter);
    for (const Container& kind : containers()) {
        SCOPED_TRACE(kind.name);
        log.clear();
        auto first = makeRef<Screen>("first", &log);
        auto second = makeRef<Screen>("second", &log);
        presenter->presentViewController(kind.make(first, second), false);
        EXPECT_EQ(log, (Log{"first load", "first willAppear", "first didAppear"}));
        EXPECT_EQ(first->view()->window(), window.get());

        log.clear();
        presenter->dismissViewControllerAnimated(false);
        // Each event appears exactly once, so the container must not pass on a callback that the
        // child also gets by another route.
        EXPECT_EQ(log, (Log{"first willDisappear", "first didDisappear"}));
        EXPECT_FALSE(first->isAppearing());
        EXPECT_FALSE(second->isViewLoaded());  // a screen never shown is never loaded
    }
}

TEST_F(UIContainerViewControllerTest, BarsSpanTheirEdgeAndTheScreenFillsTheRestAsTheContainerResizes)
{
    for (const Container& kind : containers()) {
        SCOPED_TRACE(kind.name);
        auto first = makeRef<Screen>("first", &log);
        auto second = makeRef<Screen>("second", &log);
        Ref<UIViewController> container = kind.make(first, second);
        window->setRootViewController(container);
        // Resized after its first layout, so the frames checked below show that the bars and
        // content follow the new size. The y of 20 must not show up in them, as they are measured
        // in the container's own bounds.
        container->view()->setFrame(CGRectMake(0, 20, 480, 300));

        EXPECT_EQ(first->view()->frame(), kind.content);
        const std::vector<UIView*> bars = kind.bars(container.get());
        // An assertion, not an expectation, because the loop indexes barFrames by the number of
        // bars and must not run past its end.
        ASSERT_EQ(bars.size(), kind.barFrames.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            EXPECT_EQ(bars[i]->frame(), kind.barFrames[i]) << "bar " << i;
            EXPECT_EQ(bars[i]->superview(), container->view()) << "bar " << i;
        }

        // A screen that comes after the resize takes the same place.
        kind.showSecond(container.get(), second);
        // The second screen was not in the container's view during the resize, so its frame has to
        // come from the layout done at the swap.
        EXPECT_EQ(second->view()->frame(), kind.content);
        window->setRootViewController(nullptr);
    }
}

}  // namespace
