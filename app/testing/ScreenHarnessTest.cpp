/*
 * Checks what a screen's test relies on in ScreenHarness: window, device home, texts, snapshots,
 * context, and what is left behind when it goes. Most tests build the harness in an inner block,
 * so that its destructor has run before the checks after the block. Screens a test asks about
 * later are held by its own Ref, as the harness lets go of them. Device, application, resources,
 * language and map state are shared by the whole process, so a test that changes what the harness
 * does not restore puts it back itself.
 */
#include "app/testing/ScreenHarness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/common/SettingKeys.h"
#include "app/testing/ServicesContext.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Looks the key up in the language table of the moment; with no table the key itself comes back,
// which the test of the texts tells apart from a translation.
std::string shownText(const char* key) { return textOf(localizedNSString(nsString(key).get()).get()); }

// A screen of one colour.
Ref<UIViewController> plainScreen(Ref<UIColor> colour)
{
    Ref<UIViewController> screen = makeRef<UIViewController>();
    screen->view()->setBackgroundColor(std::move(colour));
    return screen;
}

TEST(ScreenHarnessTest, TheWindowFillsTheScreenOfEachKindOfDeviceAndTakesTouches)
{
    struct Case {
        const char* what;
        UIDeviceProfile profile;
        CGSize size;
    };
    const Case cases[] = {
        {"phone", UIDeviceProfile::phone(), {320, 480}},
        {"tall phone", UIDeviceProfile::tallPhone(), {320, 568}},
        {"tablet", UIDeviceProfile::tablet(), {768, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block ends the harness inside each pass, so the checks after it see what its
            // destructor left and the next kind starts from there.
            ScreenHarness harness(c.profile);
            EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), c.profile.idiom);
            ASSERT_NE(harness.window(), nullptr);
            EXPECT_EQ(harness.window()->bounds().size.width, c.size.width);
            EXPECT_EQ(harness.window()->bounds().size.height, c.size.height);
            EXPECT_TRUE(harness.window()->isKeyWindow());
            Ref<UIViewController> screen = plainScreen(UIColor::whiteColor());
            harness.show(screen);
            // Ten points above the bottom edge, in the middle: on the tall phone that is (160,
            // 558), which a window left at the phone's 480 points would miss.
            EXPECT_EQ(UIDriver::tapAt({c.size.width / 2, c.size.height - 10}), screen->view());
        }
        // The destructor sets the phone profile whatever the kind was, so this holds after the
        // tablet too.
        EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), UIUserInterfaceIdiomPhone) << "a phone again";
        EXPECT_EQ(UIScreen::mainScreen()->bounds().size.height, 480);
    }
}

TEST(ScreenHarnessTest, AnotherDeviceGetsAFreshWindowAtItsSize)
{
    ScreenHarness harness;
    Ref<UIViewController> screen = plainScreen(UIColor::whiteColor());
    harness.show(screen);
    // useDevice empties the old window before it changes the profile; the test's own Ref keeps the
    // screen alive to be asked about its window.
    harness.useDevice(UIDeviceProfile::tablet());
    EXPECT_EQ(harness.window()->bounds().size.width, 768);
    EXPECT_EQ(harness.window()->rootViewController(), nullptr);
    EXPECT_EQ(screen->view()->window(), nullptr) << "the screen left with the window before";
    EXPECT_TRUE(harness.window()->isKeyWindow());
}

// A window of a kind of its own, as the tablet's main window is.
class CountingWindow : public UIWindow {
public:
    using UIWindow::UIWindow;
    // Counts the views put straight into the window, after the base class has done its own part.
    void didAddSubview(UIView* subview) override
    {
        UIWindow::didAddSubview(subview);
        ++added;
    }
    int added = 0;
};

TEST(ScreenHarnessTest, AWindowOfTheScreensOwnKindTakesThePlaceOfThePlainOne)
{
    ScreenHarness harness(UIDeviceProfile::tablet());
    Ref<UIViewController> before = plainScreen(UIColor::whiteColor());
    harness.show(before);
    // The pointer is borrowed: the harness holds the window, and another useWindow or useDevice
    // would let it go.
    CountingWindow* window = harness.useWindow<CountingWindow>();
    EXPECT_EQ(harness.window(), window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->bounds().size.width, 768);
    EXPECT_EQ(window->bounds().size.height, 1024);
    EXPECT_EQ(window->rootViewController(), nullptr);
    EXPECT_EQ(before->view()->window(), nullptr) << "the screen left with the window before";
    Ref<UIViewController> screen = plainScreen(UIColor::whiteColor());
    harness.show(screen);
    EXPECT_EQ(screen->view()->window(), window);
    // One view for the one screen shown here; the screen shown before went into the plain window
    // and must not be counted.
    EXPECT_EQ(window->added, 1);
}

TEST(ScreenHarnessTest, TheTextsAreEnglishWhileItLivesAndThoseBeforeComeBack)
{
    // Texts of a language of the test's own before, or none at all (the keys
    // themselves) though the resources hold a dictionary.
    TemporaryFolder resources("own-texts");
    TemporaryFolder::write(resources.file("diclangen.json"), R"({"en": {"kEnabled": "Switched on"}})");
    struct Case {
        const char* what;
        bool table;
        const char* before;
    };
    for (const Case& c : {Case {"own texts", true, "Switched on"}, Case {"no texts", false, "kEnabled"}}) {
        SCOPED_TRACE(c.what);
        {
            BaseAutoreleasePool pool;
            // The table is settled when the language is set, from the folder of that moment. With
            // no folder the language gets no table, and giving the folder back two lines on does
            // not load one, so the second case has a path but only keys.
            StoragePaths::setResourcesPath(c.table ? BaseString::stringWithCString(resources.path().c_str()) : nullptr);
            BaseLocalizationManager::sharedManager()->setLanguage(nullptr);
            StoragePaths::setResourcesPath(BaseString::stringWithCString(resources.path().c_str()));
        }
        // Proves the set-up before the harness is made; otherwise the same check after it could
        // pass for the wrong reason.
        ASSERT_EQ(shownText("kEnabled"), c.before);
        {
            ScreenHarness harness;
            // "Enabled" can only come from the bundle's dictionary, as the test's own says
            // "Switched on".
            EXPECT_EQ(shownText("kEnabled"), "Enabled");
            EXPECT_EQ(shownText("kDisabled"), "Disabled");
        }
        EXPECT_EQ(shownText("kEnabled"), c.before);
        BaseAutoreleasePool pool;
        // The path must return in the case without texts too, where the harness's end sets it to
        // null for a moment to get a language without a table.
        EXPECT_EQ(StoragePaths::resourcesPath()->cString(), resources.path());
    }
    BaseAutoreleasePool pool;
    // Folder first, then language: the other way round the table would be loaded again from the
    // temporary folder, which goes with this test, and later tests would read its texts.
    StoragePaths::setResourcesPath(nullptr);
    BaseLocalizationManager::sharedManager()->setLanguage(nullptr);
}

TEST(ScreenHarnessTest, ASnapshotIsTheNamedFileOfTheSnapshotFolderReadBack)
{
    ScreenHarness harness(UIDeviceProfile::tallPhone());
    harness.show(plainScreen(UIColor::colorWithRed(1, 0, 0, 1)));
    const std::string file = SnapshotFolder::path("app-testing/harness-red.png");
    // A picture left by an earlier run would satisfy the file check below; removing one that is
    // not there is no error.
    std::filesystem::remove(file);

    // No view means the window; at 2 pixels a point its 320 by 568 points become 640 by 1136
    // pixels.
    std::unique_ptr<TestBitmap> picture = harness.snapshot("app-testing/harness-red.png", nullptr, 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    // The first parent drops the file name, the second the app-testing folder.
    EXPECT_EQ(std::filesystem::path(file).parent_path().parent_path(), std::filesystem::path(BuildFolders::snapshots()));
    const PixelProbe pixels = picture->pixels();
    EXPECT_EQ(pixels.width(), 640);
    EXPECT_EQ(pixels.height(), 1136);
    // Pixel (320, 1000) is point (160, 500), below the 480 points of the shorter phone, so the
    // screen has to fill the tall one.
    EXPECT_EQ(pixels.at(320, 1000), kOpaqueRed);

    // A view of its own, at its own size.
    Ref<UIView> square = makeRef<UIView>(CGRectMake(0, 0, 30, 20));
    square->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    // The view is in no window and is drawn by itself; at 1 pixel a point, (15, 10) is its middle.
    picture = harness.snapshot("app-testing/harness-blue.png", square.get(), 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels().width(), 30);
    EXPECT_EQ(picture->at(15, 10), kOpaqueBlue);
}

TEST(ScreenHarnessTest, AnEmptyViewFailsTheTestThatSnapshotsIt)
{
    ScreenHarness harness;
    Ref<UIView> empty = makeRef<UIView>(CGRectZero);
    bool written = true;
    // The macro takes the expected failure, so this test passes only if exactly one is reported
    // with that text. `written` starts true, so that false can only come from the null result.
    EXPECT_NONFATAL_FAILURE(written = harness.snapshot("app-testing/harness-empty.png", empty.get()) != nullptr,
                            "no snapshot written");
    EXPECT_FALSE(written);
}

TEST(ScreenHarnessTest, TheDeviceHomeIsTheHarnessOwnAndGoesWithIt)
{
    std::string home;
    {
        ScreenHarness harness;
        // Copied out, because the path is asked about after the harness has gone.
        home = harness.home();
        EXPECT_EQ(DeviceHome::path(), home);
        EXPECT_TRUE(std::filesystem::is_directory(DeviceHome::documentsPath()));
    }
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_NE(DeviceHome::path(), home);

    // A fixture's own device stays its own.
    TemporaryDevice device;
    {
        // Given a device, the harness makes none of its own and only borrows this one, which
        // therefore has to outlive it.
        ScreenHarness harness(UIDeviceProfile::phone(), &device);
        EXPECT_EQ(&harness.device(), &device);
        EXPECT_EQ(DeviceHome::path(), device.home());
    }
    EXPECT_EQ(DeviceHome::path(), device.home());
}

TEST(ScreenHarnessTest, WhatTheScreensPresentedIsDismissedWithTheHarness)
{
    Ref<UIViewController> root = plainScreen(UIColor::whiteColor());
    Ref<UIViewController> form = plainScreen(UIColor::whiteColor());
    {
        ScreenHarness harness;
        UINavigationController* navigation = harness.showInNavigation(root);
        EXPECT_EQ(harness.window()->rootViewController(), navigation);
        EXPECT_EQ(navigation->topViewController(), root.get());
        // Presented by the navigation controller, the window's root itself; the harness's end has
        // to dismiss it before it lets the controller go.
        navigation->presentViewController(form, false);
        ASSERT_EQ(navigation->presentedViewController(), form.get());
    }
    EXPECT_EQ(root->navigationController(), nullptr);
    EXPECT_EQ(form->presentingViewController(), nullptr);
    EXPECT_EQ(root->view()->window(), nullptr);
}

TEST(ScreenHarnessTest, LeavingEmptiesTheWindowAndKeepsIt)
{
    ScreenHarness harness;
    Ref<UIViewController> root = plainScreen(UIColor::whiteColor());
    Ref<UIViewController> form = plainScreen(UIColor::whiteColor());
    harness.showInNavigation(root);
    // Asked of the screen inside the navigation controller, so leave() has to look through the
    // child controllers and not only at the window's root.
    root->presentViewController(form, false);
    // Taken while the navigation controller still holds the screen. Only a drop is checked, not a
    // number, since others may hold it as well.
    const long held = root->retainCount();
    UIWindow* window = harness.window();
    harness.leave();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->view()->window(), nullptr);
    EXPECT_LT(root->retainCount(), held) << "the navigation controller went";
    EXPECT_EQ(harness.navigation(), nullptr);
    EXPECT_EQ(harness.window(), window);
    EXPECT_EQ(window->rootViewController(), nullptr);
    EXPECT_TRUE(window->isKeyWindow());
}

// A screen of the kind that takes the context by constructor: it shows how
// many points one unit of the user's distance spans at the map's scale.
class MapScaleScreen : public UIViewController {
public:
    // Only a reference is kept, so the context and the services behind it must outlive the screen.
    explicit MapScaleScreen(const AppContext& context) : context_(context) {}

    void viewDidLoad() override
    {
        label_ = makeRef<UILabel>(CGRectMake(10, 10, 300, 30));
        view()->addSubview(label_);
    }
    // Worked out at each appearance rather than at loading, so the scale and unit set before the
    // screen is shown are the ones that count.
    void viewWillAppear(bool) override
    {
        // Points a nautical mile, times the unit's length in metres, over the 1852 metres of a
        // nautical mile: 37.04 * 1000 / 1852 = 20 for kilometres, 18.52 * 1609.344 / 1852 = 16.09,
        // shown as 16, for statute miles.
        const double points = context_.map.scale() * context_.units.distanceFactor() / 1852;
        label_->setText(nsString(std::to_string(std::lround(points)) + " pt per " + context_.units.distanceUnit()));
    }
    std::string shown() const { return textOf(label_->text()); }

private:
    const AppContext& context_;
    Ref<UILabel> label_;
};

// Writes the unit the way the settings hold it; in the test below 2 shows as km and 1 as sm.
void storeDistanceUnit(NSUserDefaults* defaults, long long unit)
{
    defaults->setObject(NSNumber::numberWithLongLong(unit), nsString(SettingKeys::kUnitsKey));
}

TEST(ScreenHarnessTest, ScreensAreHandedTheApplicationsServicesUnlessTheTestGivesAContextOfItsOwn)
{
    MapState* sharedMap = MapState::sharedState();
    // The shared map state outlives both harnesses, so its scale is kept here and put back at the
    // end.
    const double sharedScale = sharedMap->scale();
    {
        ScreenHarness harness;
        const AppContext& context = harness.context();
        EXPECT_EQ(&harness.context(), &context) << "made once";
        EXPECT_EQ(&context.units, &Units::sharedUnits());
        EXPECT_EQ(&context.waypoints, WaypointDatabases::sharedDatabases());
        EXPECT_EQ(&context.map, sharedMap);
        EXPECT_EQ(&context.route, ActiveRoute::sharedRoute());
        EXPECT_EQ(&context.sensors, SensorsManager::sharedManager());
        EXPECT_FALSE(context.commands.updateUnits) << "the commands are start-up's to wire";

        // Kilometres in this device's settings, 37.04 points a nautical mile on the map.
        storeDistanceUnit(NSUserDefaults::standardUserDefaults().get(), 2);
        sharedMap->setScale(37.04);
        Ref<MapScaleScreen> screen = makeRef<MapScaleScreen>(context);
        harness.show(screen);
        EXPECT_EQ(screen->shown(), "20 pt per km");
    }
    {
        // A context over services of the test's own: statute miles, 18.52
        // points a nautical mile, while the application's stay as they were.
        ScreenHarness harness;
        // The application's services get values that would show "20 pt per km", so a screen that
        // read them instead of the test's own could not pass.
        storeDistanceUnit(NSUserDefaults::standardUserDefaults().get(), 2);
        sharedMap->setScale(37.04);
        Ref<NSUserDefaults> ownDefaults = NSUserDefaults::defaultsWithFile(harness.home() + "/own-units.plist");
        storeDistanceUnit(ownDefaults.get(), 1);
        const Units units(ownDefaults);
        Ref<WaypointDatabases> waypoints = makeRef<WaypointDatabases>();
        Ref<MapState> map = makeRef<MapState>();
        map->setScale(18.52);
        Ref<ActiveRoute> route = makeRef<ActiveRoute>();
        Ref<SensorsManager> sensors = makeRef<SensorsManager>();
        // Holds references to the services above, so it is declared after them and goes before
        // them.
        const AppContext own {units, *waypoints, *map, *route, *sensors, AppCommands{}};
        harness.useContext(own);
        EXPECT_EQ(&harness.context(), &own);

        Ref<MapScaleScreen> screen = makeRef<MapScaleScreen>(harness.context());
        harness.show(screen);
        EXPECT_EQ(screen->shown(), "16 pt per sm");
        // The harness was declared first and so goes last, after the context and its services.
        // Without this its window would still hold a screen whose context is gone.
        harness.leave();
    }
    sharedMap->setScale(sharedScale);
}

}  // namespace
