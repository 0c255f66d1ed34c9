// The sources list and a source's settings screen over a hub of the test's
// own; writes pictures of both into the build folder's "snapshots".
#include "app/sensors/SensorsViewController.h"

#include <gtest/gtest.h>

#include "app/sensors/InputAdapterAHRS_G_MINI.h"
#include "app/sensors/InputAdapterSensorsBridge.h"
#include "app/sensors/SensorSettings.h"
#include "app/sensors/SensorsTestSupport.h"
#include "app/testing/ScreenHarness.h"
#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

namespace {

// Each test starts from a navigation stack with the sources list at its root, already laid out and
// filled. Construction order carries the setup: the SensorsFixture base comes first, then the
// members below, so the X-Plane source is added and the bridge obtained before the constructor
// body builds the manager and loads its layout.
class SensorsScreensTest : public testing::Test, protected SensorsFixture {
protected:
    SensorsScreensTest()
    {
        makeManager();
        manager->loadSourcesLayout();
        screen = SensorsViewController::createController(manager.get());
        navigation = harness.showInNavigation(screen);
        screen->tableView()->reloadData();
    }
    ~SensorsScreensTest() override
    {
        // The bridge is a shared instance that outlives the test, so its state would reach the
        // next one. It is stopped and detached here while the manager still exists: a destructor
        // body runs before the members and the base are destroyed.
        bridge->stopAdapter();
        bridge->setStatus(InputAdapterAbstract::kStatusStopped);
        bridge->setManager(nullptr);
    }

    // Returns the image's name and not the image, so a failed check prints which light was found.
    // A missing cell and a cell without an image give the same placeholder text.
    std::string imageOf(UITableView* table, long row, long section)
    {
        UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        UIImage* image = cell ? cell->imageView()->image() : nullptr;
        return image ? image->name() : "<none>";
    }
    std::string textOf(UITableView* table, long row, long section)
    {
        UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
        return cell && cell->textLabel()->text() ? cell->textLabel()->text()->text() : "<none>";
    }
    std::unique_ptr<TestBitmap> snapshot(const std::string& name) { return harness.snapshot(name, nullptr, 2); }

    FakeAdapterClass& xplane = addSource("InputAdapterXPlanePlugin", {.simulator = true});
    const Ref<InputAdapterSensorsBridge> bridge = InputAdapterSensorsBridge::sharedAdapter();
    // On the fixture's device.
    ScreenHarness harness {UIDeviceProfile::phone(), &device};
    Ref<SensorsViewController> screen;
    UINavigationController* navigation = nullptr;
};

TEST_F(SensorsScreensTest, TheListShowsEachSectionsSourcesWithTheirLights)
{
    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(screen->tableView_titleForHeaderInSection(table, 1)->text(), "Attitude sources");
    // The manager's order: the bridge, the two simulators, the attitude
    // module, then the device GPS.
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(textOf(table, 0, 0), "Internal Sensors bridge");
    EXPECT_EQ(textOf(table, 2, 0), "MS Flight Simulator X");
    EXPECT_EQ(textOf(table, 3, 0), "Levil AHRS G Mini / iLevil");
    EXPECT_EQ(textOf(table, 4, 0), "iOS Location Services");
    EXPECT_EQ(table->numberOfRowsInSection(2), 4) << "pressure: the bridge, the two simulators, the module";

    // A change of status reaches the lights through the notification.
    bridge->setStatus(InputAdapterAbstract::kStatusConnected);
    xplane.adapter()->setStatus(InputAdapterAbstract::kStatusNotConnected);
    InputAdapterSystemGPS::sharedAdapter()->setStatus(InputAdapterAbstract::kStatusConnecting);
    // Four statuses map to four lights: connected green, not connected red, connecting orange and
    // stopped gray. Rows 2 and 3 are left alone and stay gray, which shows that a change reaches
    // only its own source's rows.
    EXPECT_EQ(imageOf(table, 0, 0), "st_green.png");
    EXPECT_EQ(imageOf(table, 1, 0), "st_red.png");
    EXPECT_EQ(imageOf(table, 2, 0), "st_gray.png");
    EXPECT_EQ(imageOf(table, 3, 0), "st_gray.png");
    EXPECT_EQ(imageOf(table, 4, 0), "st_orange.png");
    // The bridge is also row 0 of the attitude section, so one change of status has to light both
    // rows.
    EXPECT_EQ(imageOf(table, 0, 1), "st_green.png");
    std::unique_ptr<TestBitmap> picture = snapshot("sensors-sources.png");
    ASSERT_TRUE(picture);
    // This also puts the shared GPS adapter back to stopped, since the destructor resets only the
    // bridge.
    InputAdapterSystemGPS::sharedAdapter()->setStatus(InputAdapterAbstract::kStatusStopped);
    EXPECT_EQ(imageOf(table, 4, 0), "st_gray.png");

    // Showing the list stores the layout.
    storeSetting("locationSources", entries({}));
    // The stored list was overwritten with an empty one just above, so the five entries read back
    // have to come from this call.
    screen->viewDidAppear(false);
    Ref<NSObject> stored = NSUserDefaults::standardUserDefaults()->objectForKey(
        NSString::stringWithUTF8String("locationSources").get());
    auto* list = dynamic_cast<NSArray*>(stored.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 5u);
}

TEST_F(SensorsScreensTest, ARowOpensItsSourceOnlyFromTheTopOfTheStack)
{
    UITableView* table = screen->tableView();
    UIDriver::selectRow(table, 0, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto* settings = dynamic_cast<SensorSettings*>(navigation->topViewController());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->source(), bridge.get());
    EXPECT_EQ(settings->title()->text(), "Module titles");

    // The list is no longer on top: a tap on it opens nothing more.
    screen->tableView_didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0).get());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

// Walks one settings screen through off, on without a peer, on with a stored peer name, and off
// again. Control runs both ways: the switch's event starts and stops the bridge, and the bridge's
// status comes back as the light in the same section.
TEST_F(SensorsScreensTest, TheSettingsScreenSwitchesTheSourceAndShowsItsExtraRows)
{
    Ref<SensorSettings> settings = SensorSettings::createSourceSettingsForSource(bridge);
    navigation->pushViewController(settings, false);
    UITableView* table = settings->tableView();
    table->reloadData();
    // A standard source: two sections; its one extra row follows the switch.
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(textOf(table, 0, 0), "Internal Sensors bridge");
    EXPECT_EQ(textOf(table, 1, 0), "Device to device sensors sharing");
    EXPECT_EQ(textOf(table, 1, 1), "No paired device");
    EXPECT_FALSE(settings->theSwitch()->isOn());
    EXPECT_EQ(imageOf(table, 0, 1), "st_gray.png");

    // The switch starts the source; the light follows at once.
    TemporaryRegistry registry;
    bridge->setManager(manager.get());
    // As in UIKit, setOn by itself sends no event; the next line sends the one a user's touch
    // would, and that is what starts the bridge.
    settings->theSwitch()->setOn(true);
    settings->theSwitch()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(bridge->status(), InputAdapterAbstract::kStatusNotConnected);
    EXPECT_EQ(imageOf(table, 0, 1), "st_red.png");
    storeSetting(InputAdapterSensorsBridge::kPairedPeerKey, NSString::stringWithUTF8String("Left seat"));
    table->reloadData();
    EXPECT_EQ(textOf(table, 1, 1), "Left seat");
    std::unique_ptr<TestBitmap> picture = snapshot("sensors-bridge-settings.png");
    ASSERT_TRUE(picture);

    // Stops the bridge while the registry, a local of this test, still exists; the destructor's
    // own stop comes after it is gone.
    settings->theSwitch()->setOn(false);
    settings->theSwitch()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(bridge->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_EQ(imageOf(table, 0, 1), "st_gray.png");
}

// Covers both directions for the two extra rows: a tap must change the module and the stored
// setting together, and a reload must bring the switches back in the same positions. The airspeed
// row is inverted, since its label says use while the module and the key say disable: switch on
// means disableSpeed is false.
TEST_F(SensorsScreensTest, TheAttitudeModulesRowsShowAndWriteItsTwoSettings)
{
    auto module = makeRef<InputAdapterAHRS_G_MINI>();
    Ref<SensorSettings> settings = SensorSettings::createSourceSettingsForSource(module);
    navigation->pushViewController(settings, false);
    UITableView* table = settings->tableView();
    table->reloadData();
    ASSERT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(textOf(table, 1, 1), "Use airspeed");
    EXPECT_EQ(textOf(table, 2, 1), "Use UDP");
    // Finds the switch in the row's accessory view and gives null when the cell is missing or
    // carries something else. It looks the cell up anew at each call, so no pointer is kept across
    // reloadData.
    auto switchAt = [&](long row) {
        UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 1).get());
        return cell ? dynamic_cast<UISwitch*>(cell->accessoryView()) : nullptr;
    };
    // An empty result means no number is stored under the key, which a plain bool could not tell
    // from a stored false.
    auto stored = [](const char* key) {
        auto* number = dynamic_cast<NSNumber*>(
            NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(key).get()).get());
        return number ? std::optional<bool>(number->boolValue()) : std::nullopt;
    };
    ASSERT_TRUE(switchAt(1) && switchAt(2));
    EXPECT_TRUE(switchAt(1)->isOn()) << "airspeed is used unless switched off";
    EXPECT_FALSE(switchAt(2)->isOn());
    std::unique_ptr<TestBitmap> picture = snapshot("sensors-module-settings.png");
    ASSERT_TRUE(picture);

    ASSERT_TRUE(UIDriver::tap(switchAt(1)));
    EXPECT_TRUE(module->disableSpeed());
    EXPECT_EQ(stored(InputAdapterAHRS_G_MINI::kDisableAirspeedKey), true);
    ASSERT_TRUE(UIDriver::tap(switchAt(2)));
    EXPECT_TRUE(module->useUDP());
    // Changing the transport also moves the port to that transport's default; the end of the test
    // checks the way back to TCP.
    EXPECT_EQ(module->inputPort(), InputAdapterAHRS_G_MINI::kDefaultUDPPort);
    EXPECT_EQ(stored(InputAdapterAHRS_G_MINI::kUseUDPKey), true);

    // Shown again, the rows read what was stored; switched back, both settings follow.
    table->reloadData();
    EXPECT_FALSE(switchAt(1)->isOn());
    EXPECT_TRUE(switchAt(2)->isOn());
    ASSERT_TRUE(UIDriver::tap(switchAt(1)));
    ASSERT_TRUE(UIDriver::tap(switchAt(2)));
    EXPECT_FALSE(module->disableSpeed());
    // Switching back stores an explicit false; a removed key would give an empty result and fail
    // here.
    EXPECT_EQ(stored(InputAdapterAHRS_G_MINI::kDisableAirspeedKey), false);
    EXPECT_FALSE(module->useUDP());
    EXPECT_EQ(module->inputPort(), InputAdapterAHRS_G_MINI::kDefaultTCPPort);
}

// A standard source has its switch and extra rows together in the second of two sections. This one
// has a single row there and a third section with one row.
TEST_F(SensorsScreensTest, ASourceThatIsNotStandardGetsAThirdSection)
{
    FakeAdapterClass& own = addSource("TestOwnSource", {.standard = false});
    Ref<SensorSettings> settings = SensorSettings::createSourceSettingsForSource(own.adapter());
    navigation->pushViewController(settings, false);
    UITableView* table = settings->tableView();
    table->reloadData();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    EXPECT_EQ(settings->tableView_titleForHeaderInSection(table, 0)->text(), "Information");
}

}  // namespace
