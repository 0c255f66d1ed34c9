/*
 * Exercises the map options through their own controls and checks the result in the stored
 * defaults, the overlay, the screen and the navigation stack. Each test gets its root from
 * showOptions(), while store() and storedBrightness() go round the screen to the defaults
 * directly. The brightness tests pick a device with useTablet() before the screen is made. The
 * device, the screen, the overlay and the runway filter hook are shared by the whole process, so
 * TearDown() puts them back.
 */
#include "app/map/MapOptionsController.h"

#include <gtest/gtest.h>

#include "app/map/WaypointsOptionsController.h"
#include "app/common/RunwayFilter.h"
#include "kit/ui/UINoEventView.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get())->text(); }

class MapOptionsControllerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty function removes the hook; a leftover one would make the filter row open a
        // screen in a test that expects nothing to happen.
        WaypointsOptionsController::setRunwayFilterController({});
        UINoEventView::sharedView()->setBrightness(1);
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    // The flag selects the brightness path under test: false leads to the overlay with its 0.1
    // floor, true to the screen's own control.
    void useTablet(bool brightnessControl)
    {
        UIDeviceProfile profile = UIDeviceProfile::tablet();
        profile.brightnessControl = brightnessControl;
        UIDevice::currentDevice()->setProfile(profile);
    }
    static void store(const char* key, Ref<NSObject> value)
    {
        NSUserDefaults::standardUserDefaults()->setObject(std::move(value), NSString::stringWithUTF8String(key));
    }
    static double storedBrightness()
    {
        Ref<NSObject> value =
            NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String("brightness").get());
        auto* number = dynamic_cast<NSNumber*>(value.get());
        // -1 lies outside the slider's range of 0 to 1, so a missing value cannot pass for an
        // expected one.
        return number ? number->doubleValue() : -1;
    }
    // The root screen of a new map-options navigation, shown.
    MapOptionsController* showOptions()
    {
        // The fixture keeps the navigation controller, which keeps the returned raw pointer valid
        // until the next call replaces it. The result is null if the root has another type, hence
        // the ASSERT_NE in the tests.
        navigation = MapOptionsController::tempController();
        auto* root = dynamic_cast<MapOptionsController*>(navigation->topViewController());
        if (root) {
            root->view();
            root->viewWillAppear(false);
        }
        return root;
    }
    static void slideTo(UISlider* slider, float value)
    {
        // Setting the value in code sends no event, so the action that a finger would cause is
        // sent by hand.
        slider->setValue(value);
        slider->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    // Declared before the navigation so that it is destroyed after it: members go in reverse
    // order, and the screens are released while the device still exists.
    TemporaryDevice device;
    Ref<UINavigationController> navigation;
};

TEST_F(MapOptionsControllerTest, ANewScreenEachTimeUnderABlackBar)
{
    MapOptionsController* root = showOptions();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack);
    EXPECT_EQ(root->title()->text(), localized("kMapOptions"));
    Ref<UINavigationController> other = MapOptionsController::tempController();
    // The fixture still holds the first navigation, so both roots are alive and different
    // addresses prove different objects.
    EXPECT_NE(other->topViewController(), root);
}

TEST_F(MapOptionsControllerTest, TheSliderShowsAndWritesTheBrightnessAndDimsTheScreen)
{
    useTablet(false);
    MapOptionsController* root = showOptions();
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->brightnessSlider()->value(), 1.0f) << "nothing stored reads as full brightness";

    store("brightness", NSNumber::numberWithDouble(0.4));
    // The value was stored without the screen's knowledge; appearing again is what makes it
    // reread.
    root->viewWillAppear(false);
    EXPECT_FLOAT_EQ(root->brightnessSlider()->value(), 0.4f);

    // Without the screen's own control an overlay dims it, never below 0.1.
    struct Case {
        float slid;
        float stored;
    };
    // One value above the floor passes unchanged, and two below it, zero included, are raised to
    // 0.1.
    for (const Case c : {Case{0.7f, 0.7f}, Case{0.05f, 0.1f}, Case{0.0f, 0.1f}}) {
        slideTo(root->brightnessSlider(), c.slid);
        EXPECT_NEAR(storedBrightness(), c.stored, 1e-6) << c.slid;
        EXPECT_NEAR(UINoEventView::sharedView()->fadeValue(), c.stored, 1e-6) << "applied at once";
    }
}

TEST_F(MapOptionsControllerTest, AScreenWithItsOwnControlGoesAsLowAsTheSliderDoes)
{
    useTablet(true);
    MapOptionsController* root = showOptions();
    ASSERT_NE(root, nullptr);
    slideTo(root->brightnessSlider(), 0.05f);
    // The value passes through a float, and 0.05f widened to double is not exactly 0.05, so the
    // comparison needs a tolerance. It also shows that the 0.1 floor was not applied.
    EXPECT_NEAR(storedBrightness(), 0.05, 1e-6);
    EXPECT_NEAR(UIScreen::mainScreen()->brightness(), 0.05, 1e-6);
}

TEST_F(MapOptionsControllerTest, TheWaypointOptionsShowTheRunwayFilterAndOpenIt)
{
    MapOptionsController* root = showOptions();
    ASSERT_NE(root, nullptr);
    // Section 1, row 0 is the first settings row, the waypoints; reordering the sections in the
    // controller means changing this index.
    UIDriver::selectRow(root->tableView(), 1, 0);
    auto* waypoints = dynamic_cast<WaypointsOptionsController*>(navigation->topViewController());
    ASSERT_NE(waypoints, nullptr);
    EXPECT_EQ(waypoints->title()->text(), "Waypoints options");

    // The row shows the stored choice; an index outside the choices shows none.
    const std::vector<std::string>& values = RunwayFilter::values();
    struct Case {
        long long stored;
        std::string shown;
    };
    // Two indices inside the list and one beyond each end. The cases need at least four choices
    // and no more than 42.
    for (const Case& c : {Case{3, values[3]}, Case{0, values[0]}, Case{42, ""}, Case{-1, ""}}) {
        store("runwaysFilter", NSNumber::numberWithLongLong(c.stored));
        waypoints->viewWillAppear(false);
        Ref<UITableViewCell> cell =
            waypoints->tableView_cellForRowAtIndexPath(waypoints->tableView(), NSIndexPath::indexPathForRow(0, 0).get());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->textLabel()->text()->text(), "Aerodromes filter");
        EXPECT_EQ(cell->detailTextLabel()->text()->text(), c.shown) << c.stored;
    }

    // Without the runway filter's screen the row opens nothing; with it, that screen.
    UIDriver::selectRow(waypoints->tableView(), 0, 0);
    EXPECT_EQ(navigation->topViewController(), waypoints);
    auto filter = makeRef<UIViewController>();
    // The lambda holds its own reference and returns the same object at each call, so the pointer
    // comparison below is valid.
    WaypointsOptionsController::setRunwayFilterController([filter] { return filter; });
    UIDriver::selectRow(waypoints->tableView(), 0, 0);
    EXPECT_EQ(navigation->topViewController(), filter.get());
    // Only the top of the stack acts: a stale tap on a screen below pushes nothing.
    const std::size_t depth = navigation->viewControllers().size();
    waypoints->tableView_didSelectRowAtIndexPath(waypoints->tableView(), NSIndexPath::indexPathForRow(0, 0).get());
    // indexPathForRow takes the row first and the section second, the reverse of
    // UIDriver::selectRow, so this is the same waypoints row that was selected above. Calling the
    // delegate method directly imitates a tap that arrives after the screen was covered.
    root->tableView_didSelectRowAtIndexPath(root->tableView(), NSIndexPath::indexPathForRow(0, 1).get());
    EXPECT_EQ(navigation->viewControllers().size(), depth);
    navigation->popToRootViewControllerAnimated(false);
}

}  // namespace
