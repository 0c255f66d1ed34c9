/*
 * Checks the unit factors and labels, the rows and switches of the settings screen, and what is
 * stored or announced when it is left. The unit tests write to the platform defaults of a
 * temporary device and expect the shared controller to answer from the new value without being
 * told. The screen tests push a controller onto a navigation stack, tap rows or flip switches, and
 * then look at the defaults, the alerts and the notifications. Effects outside the screen, such as
 * running a server or ending the process, are lambdas given to setServices before the screen is
 * shown; the fixture's TearDown removes them.
 */
#include "app/shell/SettingsController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/documents/SyncServer.h"
#include "app/shell/MultivaluesSettingController.h"
#include "app/shell/ShellScreensTestSupport.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITextField.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

// The values are the table's section numbers, counted from 0 in this order, so kDiagnostic is 7
// and kDefault is 8. The enum is unscoped so that they pass as the long section arguments of the
// helpers; one inserted in the middle shifts those after it.
enum Section : long { kUnits, kInstruments, kMisc, kWebSite, kDesktopSync, kEmail, kDisclaimer, kDiagnostic, kDefault };

// Goes through the platform defaults and not the controller, so the tests show that a change made
// elsewhere is picked up.
void storeUnits(long long value)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value),
                                                      nsString(SettingsController::kUnitsKey));
}

TEST(SettingsControllerUnitsTest, DistanceAndSpeedFollowTheUnitsSetting)
{
    TemporaryDevice device;
    // The two factors run in opposite directions: distanceFactor is metres in one unit (1852 for a
    // nautical mile), speedFactor is units in one metre per second (3.6 for km/h). The stored
    // values 5 and -1 lie outside the choices 0 to 2 and must give the same answers as 0.
    struct Case {
        long long units;
        double distanceFactor, speedFactor;
        const char *distanceUnit, *speedUnit;
    } cases[] = {
        {0, 1852.0, 1.9438445, "nm", "kts"},
        // Statute miles keep the instruments' 2.2374, not 2.23694.
        {1, 1609.344, 2.2374, "sm", "mph"},
        {2, 1000.0, 3.6, "km", "km/h"},
        {5, 1852.0, 1.9438445, "nm", "kts"},
        {-1, 1852.0, 1.9438445, "nm", "kts"},
    };
    // Fetched once, before any value is stored: the same object has to follow each change in the
    // loop.
    SettingsController* settings = SettingsController::sharedController();
    for (const Case& c : cases) {
        storeUnits(c.units);
        // The comparison has no tolerance, so the controller must use the very same constants as
        // the table.
        EXPECT_EQ(settings->distanceFactor(), c.distanceFactor) << c.units;
        EXPECT_EQ(settings->speedFactor(), c.speedFactor) << c.units;
        EXPECT_EQ(settings->distanceUnit(), c.distanceUnit) << c.units;
        EXPECT_EQ(settings->speedUnit(), c.speedUnit) << c.units;
    }
}

TEST(SettingsControllerUnitsTest, HeightRunwayAndPressureEachFollowTheirOwnSetting)
{
    TemporaryDevice device;
    // The rows build on each other, since each writes one key and leaves the others as the rows
    // before set them; reordering them changes the expected values. Height becomes 1.0 in the
    // second row and stays so until the last one stores 3, which is out of range and falls back to
    // feet. Length stays 1.0 from the third row on. As an example of the pressure factor, 1013.25
    // hPa times 0.02953 is about 29.92 inches.
    struct Case {
        const char* key;
        long long value;
        double height, length, pressure;
        const char *heightUnit, *pressureUnit;
    } cases[] = {
        {SettingsController::kHeightUnitKey, 0, 3.2808399, 3.2808399, 1.0, "ft", "hpa"},
        {SettingsController::kHeightUnitKey, 1, 1.0, 3.2808399, 1.0, "m", "hpa"},
        {SettingsController::kRunwayUnitsKey, 1, 1.0, 1.0, 1.0, "m", "hpa"},
        {SettingsController::kPressureUnitKey, 1, 1.0, 1.0, 0.0295300586467, "m", "in"},
        {SettingsController::kPressureUnitKey, 2, 1.0, 1.0, 1.0, "m", "hpa"},
        {SettingsController::kHeightUnitKey, 3, 3.2808399, 1.0, 1.0, "ft", "hpa"},
    };
    SettingsController* settings = SettingsController::sharedController();
    for (const Case& c : cases) {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(c.value), nsString(c.key));
        const std::string label = std::string(c.key) + "=" + std::to_string(c.value);
        EXPECT_EQ(settings->heightFactor(), c.height) << label;
        EXPECT_EQ(settings->lengthFactor(), c.length) << label;
        EXPECT_EQ(settings->pressureFactor(), c.pressure) << label;
        EXPECT_EQ(settings->heightUnit(), c.heightUnit) << label;
        EXPECT_EQ(settings->pressureUnit(), c.pressureUnit) << label;
    }
}

TEST(SettingsControllerUnitsTest, AValueThatIsNoNumberReadsAsZero)
{
    TemporaryDevice device;
    // The value is a string, not a number. Were it parsed, the unit would be "km"; "nm" shows that
    // it counted as 0.
    NSUserDefaults::standardUserDefaults()->setObject(nsString("2"), nsString(SettingsController::kUnitsKey));
    EXPECT_EQ(SettingsController::integerForKey(SettingsController::kUnitsKey), 0);
    EXPECT_EQ(SettingsController::sharedController()->distanceUnit(), "nm");
}

TEST(SettingsControllerUnitsTest, ANewDeviceHomeCountsAtOnce)
{
    SettingsController* settings = SettingsController::sharedController();
    {
        // This device lives only to the end of the block, while the controller lives on. Its
        // kilometres must be gone once the next device is set up.
        TemporaryDevice kilometres;
        storeUnits(2);
        // Makes sure that kilometres were in force, otherwise the "nm" further down would prove
        // nothing.
        ASSERT_EQ(settings->distanceUnit(), "km");
    }
    TemporaryDevice fresh;
    EXPECT_EQ(settings->distanceUnit(), "nm");
    EXPECT_EQ(settings->speedFactor(), 1.9438445);
    // Nothing is stored on the new device, and a missing "disable" key means that the disclaimer
    // is shown.
    EXPECT_TRUE(settings->showDisclaimer());
}

TEST(SettingsControllerStoreTest, AChangeOfThePlatformDefaultsKeepsWhatTheStoreHasNotSynchronised)
{
    TemporaryDevice device;
    // Declared before the store and the controller, so it is destroyed after both of them.
    BaseAutoreleasePool pool;
    // A separate store and not the shared standardUserDefaults(1), so the pending value stays out
    // of the one the screen tests use.
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(1));
    // Not called below, but held to the end of the test, so that the defaults change while a
    // controller is alive on this store.
    Ref<SettingsController> settings = makeRef<SettingsController>(store.get());
    store->setObjectForKey(BaseString::stringWithCString("on"), BaseString::stringWithCString("nightMode"));
    // The platform defaults change and tell their observers.
    storeUnits(2);

    // The cast gives null both for a missing value and for one that is no string, so the next line
    // catches either.
    auto* kept = dynamic_cast<BaseString*>(store->objectForKey(BaseString::stringWithCString("nightMode")));
    ASSERT_NE(kept, nullptr) << "a value set but not synchronised yet is lost";
    EXPECT_EQ(std::string(kept->view()), "on");
    // The other half of the rule: the platform's new value has to arrive while the pending one
    // stays, so the store must merge the two and not choose one side.
    EXPECT_EQ(store->integerForKey(BaseString::stringWithCString(SettingsController::kUnitsKey)), 2);
    store->synchronize();
    // The value was kept as a write still to be made, not just as a readable copy: synchronize
    // must carry it to the platform defaults.
    EXPECT_NE(NSUserDefaults::standardUserDefaults()->objectForKey(nsString("nightMode").get()), nullptr);
}

// Fixture that holds its own reference to the screen, so the controller outlives being popped.
// Tests can then compare it with the sender of a notification, or push the same one again after
// leave().
class SettingsControllerTest : public ShellScreenTest {
protected:
    // The screen pushed over the root, as the configuration menu shows it.
    SettingsController* show()
    {
        // Each call makes a new controller; a test that wants the same one back on the screen
        // calls push(settings_) instead.
        settings_ = makeRef<SettingsController>();
        push(settings_);
        return settings_.get();
    }

    // Asks the data source for the cell directly, so no table reload is needed to see a changed
    // setting. "(none)" marks a missing label or text, which keeps it apart from an empty one in a
    // failed comparison.
    std::string detail(long section, long row)
    {
        Ref<UITableViewCell> cell = cellOf(settings_.get(), section, row);
        return cell->detailTextLabel() && cell->detailTextLabel()->text() ? textOf(cell->detailTextLabel()->text())
                                                                          : "(none)";
    }

    UISwitch* switchOf(const char* key) { return settings_->switchForKey(key); }

    // The person flips the switch.
    void flip(const char* key)
    {
        UISwitch* control = switchOf(key);
        control->setOn(!control->isOn());
        // Setting a UISwitch from code sends no action, so the event is sent by hand. It comes
        // after setOn, because a handler reads the switch's new state.
        control->sendActionsForControlEvents(UIControlEventValueChanged);
    }

    // Gives null when no alert has been shown. The pointer is borrowed: the references in the
    // local vector end with this call, so it is good only while the presenter keeps the alert.
    UIAlertView* lastAlert()
    {
        std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
        return alerts.empty() ? nullptr : alerts.back().get();
    }

    Ref<SettingsController> settings_;
};

TEST_F(SettingsControllerTest, TheInstrumentsAndMiscSectionsFollowTheDevice)
{
    // Differs from the tall phone in this one flag, so the missing "Run in background" row can
    // come from nothing else.
    UIDeviceProfile phoneWithoutMultitasking = UIDeviceProfile::tallPhone();
    phoneWithoutMultitasking.multitasking = false;
    // Row numbers depend on the device. "Recorded flights" is row 4 on the tablet and row 3 on the
    // phones, and row 2 is "Auto-adjust OBS" on the tablet but "Calibrate slip ball" on the
    // phones. The tests below that pick instrument rows by number rely on these lists.
    struct Case {
        const char* name;
        UIDeviceProfile profile;
        std::vector<std::string> instruments, misc;
    } cases[] = {
        {"tablet",
         UIDeviceProfile::tablet(),
         {"Compass", "Map target to NAV1", "Auto-adjust OBS", "Audio effects", "Recorded flights"},
         {"Alternate course & speed", "GPS bridge", "Run in background"}},
        {"phone",
         UIDeviceProfile::tallPhone(),
         {"Compass", "Auto-adjust OBS", "Calibrate slip ball", "Recorded flights"},
         {"Alternate course & speed", "GPS bridge", "Run in background"}},
        {"phone without multitasking",
         phoneWithoutMultitasking,
         {"Compass", "Auto-adjust OBS", "Calibrate slip ball", "Recorded flights"},
         {"Alternate course & speed", "GPS bridge"}},
    };
    for (const Case& c : cases) {
        // The device comes first, since useDevice replaces the root and the navigation controller
        // that show() pushes onto.
        useDevice(c.profile);
        show();
        EXPECT_EQ(rowTexts(settings_.get(), kInstruments), c.instruments) << c.name;
        EXPECT_EQ(rowTexts(settings_.get(), kMisc), c.misc) << c.name;
        EXPECT_EQ(rowTexts(settings_.get(), kUnits),
                  (std::vector<std::string>{"Distances & Speed", "Runways", "Altitude", "Pressure", "Coordinates"}))
            << c.name;
        leave();
    }
}

TEST_F(SettingsControllerTest, ChoiceRowsShowTheChoiceAndRepairAValueOutOfRange)
{
    // An index outside the choices shows the first choice and is stored as 0. The runway value 9,
    // for instance, gives "Feet" and leaves 0 behind; the compass mode does the same for 7 and for
    // -2, so both ends of the range are covered.
    struct Case {
        const char* key;
        long long value;
        long section, row;
        const char* shown;
        long long storedAfter;
    } cases[] = {
        {SettingsController::kUnitsKey, 1, kUnits, 0, "SM & MPH", 1},
        {SettingsController::kRunwayUnitsKey, 9, kUnits, 1, "Feet", 0},
        {SettingsController::kHeightUnitKey, 1, kUnits, 2, "Meters", 1},
        {SettingsController::kPressureUnitKey, 1, kUnits, 3, "Inches of mercury (inHg)", 1},
        {SettingsController::kCompassModeKey, 7, kInstruments, 0, "Use magnetic north", 0},
        {SettingsController::kCompassModeKey, -2, kInstruments, 0, "Use magnetic north", 0},
        {SettingsController::kCompassModeKey, 1, kInstruments, 0, "Use true north", 1},
    };
    show();
    for (const Case& c : cases) {
        store(c.key, c.value);
        // The row is asked for before the stored value is read back, because showing the row is
        // what is expected to have repaired it.
        EXPECT_EQ(detail(c.section, c.row), c.shown) << c.key << "=" << c.value;
        auto* number = dynamic_cast<NSNumber*>(stored(c.key).get());
        ASSERT_NE(number, nullptr) << c.key;
        EXPECT_EQ(number->longLongValue(), c.storedAfter) << c.key << "=" << c.value;
    }
    // The coordinates row shows the abbreviation of the stored mode.
    const std::vector<std::string> modes = SettingsController::shortCoordinatesMode();
    // An assertion and not an expectation: modes[2] below would read past the end of a shorter
    // list.
    ASSERT_GT(modes.size(), 2u);
    store(SettingsController::kCoordinateModeKey, 2);
    EXPECT_EQ(detail(kUnits, 4), modes[2]);
    // With no choices there is not even a first one to fall back to, so the answer is a fixed
    // text. The key itself still holds a valid 1 from the first case.
    EXPECT_EQ(SettingsController::getConstrainedValuesForArray({}, SettingsController::kUnitsKey), "n/a");
}

TEST_F(SettingsControllerTest, LeavingWritesTheSwitchesBackAndAnnouncesTheUnits)
{
    store(SettingsController::kDisableAutoBlockTimeKey, 1);
    store(SettingsController::kDisableAutoFlightTimeKey, 0);
    store(SettingsController::kDisableDisclaimerKey, 1);
    int unitsUpdates = 0;
    SettingsController::Services services;
    services.updateUnits = [&unitsUpdates] { ++unitsUpdates; };
    SettingsController::setServices(services);
    // Has to exist before the screen is left, as it records only what is posted during its own
    // life.
    UnitNotifications notifications;
    show();
    // Inverted settings show inverted.
    EXPECT_FALSE(switchOf(SettingsController::kDisableDisclaimerKey)->isOn());
    EXPECT_TRUE(switchOf(SettingsController::kDisableAutoFlightTimeKey)->isOn());
    EXPECT_TRUE(switchOf(SettingsController::kDisableNav1useLegKey)->isOn());

    // Stored as 1, the inverted setting shows as off; this turns the switch on, and leaving writes
    // the opposite back, so the key ends up false.
    flip(SettingsController::kDisableDisclaimerKey);
    flip(SettingsController::kAutoAdjustObsKey);
    flip(SettingsController::kEnable3GDownloadKey);
    // Turning mobile downloads on warns of the cost.
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(textOf(lastAlert()->title()), "Warning");
    leave();

    // Read after leave(). kDisableNav1useLegKey was never stored: its switch showed on, and
    // inverting that gives false. kEnable3GDownloadKey is not inverted, so its flipped switch
    // comes back as true.
    struct Expected {
        const char* key;
        bool value;
    } expected[] = {
        {SettingsController::kDisableDisclaimerKey, false},
        {SettingsController::kAutoAdjustObsKey, true},
        {SettingsController::kDisableAutoBlockTimeKey, false},
        {SettingsController::kDisableAutoFlightTimeKey, false},
        {SettingsController::kDisableNav1useLegKey, false},
        {SettingsController::kEnable3GDownloadKey, true},
        {SettingsController::kRawWeatherKey, false},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(SettingsController::boolForKey(e.key), e.value) << e.key;
    BaseAutoreleasePool pool;
    // The same setting read through the shared BaseUserDefaults, which has to agree with the
    // platform defaults.
    EXPECT_TRUE(BaseUserDefaults::standardUserDefaults(1)->boolForKey(
        BaseString::stringWithCString(SettingsController::kEnable3GDownloadKey)));
    EXPECT_FALSE(QueuedRequestsManager::sharedManager()->wifiOnly());
    // No unit was changed in this test: a single departure gives one call and one of each
    // notification regardless, with the settings screen as the sender.
    EXPECT_EQ(unitsUpdates, 1);
    EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedNotification, settings_.get()), 1);
    EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedGPSNotification, settings_.get()), 1);

    // Mobile downloads off again: the queue goes back to Wi-Fi only.
    push(settings_);
    // The same controller is shown again with its switch still on, so this flip turns the
    // downloads off.
    flip(SettingsController::kEnable3GDownloadKey);
    leave();
    EXPECT_TRUE(QueuedRequestsManager::sharedManager()->wifiOnly());
}

TEST_F(SettingsControllerTest, AUnitPickerChangesTheFactorsAtOnce)
{
    UnitNotifications notifications;
    show();
    UIDriver::selectRow(settings_->tableView(), kUnits, 0);
    // The cast doubles as the check that the tap led to a picker; any other screen on top gives
    // null.
    auto* picker = dynamic_cast<MultivaluesSettingController*>(navigation_->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(textOf(picker->title()), "Distances & Speed");
    EXPECT_EQ(picker->settingName(), SettingsController::kUnitsKey);
    EXPECT_EQ(picker->values(), SettingsController::units());

    // Row 1 is statute miles. The choice must count while the picker is still on top, before the
    // settings screen is seen again or left.
    UIDriver::selectRow(picker->tableView(), 0, 1);
    SettingsController* units = SettingsController::sharedController();
    EXPECT_EQ(units->speedFactor(), 2.2374);
    EXPECT_EQ(units->distanceUnit(), "sm");
    // Here the picker is the sender, not the settings screen, so an observer that filters by
    // sender must allow for both.
    EXPECT_EQ(notifications.count(SettingsController::kUnitsChangedNotification, picker), 1);

    // The picker pointer is borrowed from the navigation stack and is not to be used after this
    // pop.
    navigation_->popViewControllerAnimated(false);
    EXPECT_EQ(detail(kUnits, 0), "SM & MPH");
}

TEST_F(SettingsControllerTest, TheWebSiteSwitchRunsTheServerAndShowsItsAddresses)
{
    std::vector<std::string> calls;
    SettingsController::Services services;
    services.startWebServer = [&calls] { calls.push_back("start"); };
    services.stopServer = [&calls] { calls.push_back("stop"); };
    services.serverAddress = [] { return std::string("http://192.0.2.7:8080"); };
    services.DAVAddress = [] { return std::string("http://192.0.2.7:9090"); };
    SettingsController::setServices(services);
    show();
    EXPECT_EQ(rowTexts(settings_.get(), kWebSite), (std::vector<std::string>{"Web site", "Web page", "WebDAV"}));
    // The address services would already answer here, so "Off" shows that the row follows the
    // switch and not the service.
    EXPECT_EQ(detail(kWebSite, 1), "Off");

    flip(SettingsController::kEnableWebsiteKey);
    // Flipping starts the server and stores the setting at once, without waiting for the screen to
    // be left.
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(SettingsController::boolForKey(SettingsController::kEnableWebsiteKey));
    EXPECT_EQ(detail(kWebSite, 1), "http://192.0.2.7:8080");
    EXPECT_EQ(detail(kWebSite, 2), "http://192.0.2.7:9090");

    flip(SettingsController::kEnableWebsiteKey);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(SettingsController::boolForKey(SettingsController::kEnableWebsiteKey));
    EXPECT_EQ(detail(kWebSite, 2), "Off");
}

TEST_F(SettingsControllerTest, DesktopSyncFollowsItsSwitchAndShowsThePairingSecret)
{
    std::vector<bool> enabled;
    SettingsController::Services services;
    services.setDesktopSyncEnabled = [&enabled](bool on) { enabled.push_back(on); };
    SettingsController::setServices(services);
    show();
    EXPECT_EQ(rowTexts(settings_.get(), kDesktopSync), std::vector<std::string>{"Desktop sync"});

    flip(SettingsController::kEnableDesktopSyncKey);
    EXPECT_EQ(enabled, std::vector<bool>{true});
    EXPECT_TRUE(SettingsController::boolForKey(SettingsController::kEnableDesktopSyncKey));
    // The section grows from one row to two with the switch on. The assertion stops the test here
    // if it did not, as row 1 is read below.
    ASSERT_EQ(rowTexts(settings_.get(), kDesktopSync),
              (std::vector<std::string>{"Desktop sync", "Pairing secret"}));
    std::string secret;
    {
        // The secret is copied into a std::string before the pool ends, so that no pointer into
        // the pool is used afterwards.
        BaseAutoreleasePool pool;
        BaseString* kept = SyncServer::pairingSecret();
        ASSERT_NE(kept, nullptr);
        secret = kept->cString();
    }
    EXPECT_EQ(detail(kDesktopSync, 1), secret);
    // The secret stays in the keychain: no setting holds it.
    Ref<NSDictionary> all = NSUserDefaults::standardUserDefaults()->dictionaryRepresentation();
    // Searches the text of the whole dictionary, so the secret would be found under whatever key
    // it was written.
    EXPECT_EQ(all->description().find(secret), std::string::npos);

    flip(SettingsController::kEnableDesktopSyncKey);
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(rowTexts(settings_.get(), kDesktopSync).size(), 1u);
}

TEST_F(SettingsControllerTest, TheDefaultEmailIsKeptWhenLeaving)
{
    show();
    EXPECT_EQ(rowTexts(settings_.get(), kEmail), std::vector<std::string>{"Default e-mail"});
    // Only the field's text changes here; the stored value is checked after leave(), which has to
    // save it.
    settings_->defaultEmailField()->setText(nsString("pilot@example.org"));
    leave();
    EXPECT_EQ(textOf(dynamic_cast<NSString*>(stored(SettingsController::kDefaultEmailKey).get())),
              "pilot@example.org");

    push(settings_);
    EXPECT_EQ(textOf(settings_->defaultEmailField()->text()), "pilot@example.org");
    settings_->defaultEmailField()->setText(nsString(""));
    leave();
    // Clearing the field removes the key and does not store an empty string, so a reader finds no
    // value at all.
    EXPECT_EQ(stored(SettingsController::kDefaultEmailKey), nullptr);
}

TEST_F(SettingsControllerTest, AFactoryResetRemovesEveryKeyAndEndsTheProcess)
{
    store(SettingsController::kDisableDisclaimerKey, 1);
    // An array under another area's key: the reset must reach beyond the settings that this screen
    // shows.
    Ref<NSMutableArray> layout = NSMutableArray::arrayWithCapacity(1);
    layout->addObject(nsString("VOR"));
    NSUserDefaults::standardUserDefaults()->setObject(layout, nsString("primaryInstruments4"));
    std::vector<std::string> steps;
    SettingsController::Services services;
    // Looks at the defaults at the moment it is called, which fixes the order: the documents index
    // is reset while the keys are still there.
    services.resetDocumentsDatabase = [&steps] {
        steps.push_back(stored("primaryInstruments4") ? "index reset, keys still there" : "index reset too late");
    };
    // Records the status and returns, so the test goes on and can inspect the emptied defaults.
    services.exitProcess = [&steps](int status) { steps.push_back("exit " + std::to_string(status)); };
    SettingsController::setServices(services);
    show();

    // Cancel leaves everything.
    settings_->tableView_didSelectRowAtIndexPath(settings_->tableView(), path(kDefault, 0).get());
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(textOf(lastAlert()->title()), "Reset all settings ?");
    // In this alert button 0 cancels and button 1 confirms.
    lastAlert()->tapButtonAtIndex(0);
    EXPECT_TRUE(steps.empty());
    EXPECT_NE(stored(SettingsController::kDisableDisclaimerKey), nullptr);

    settings_->tableView_didSelectRowAtIndexPath(settings_->tableView(), path(kDefault, 0).get());
    lastAlert()->tapButtonAtIndex(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"index reset, keys still there", "exit 0"}));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->dictionaryRepresentation()->count(), 0u);
    // The key stored as 1 at the start had hidden the disclaimer; with the key gone it shows
    // again.
    EXPECT_TRUE(SettingsController::sharedController()->showDisclaimer());
}

TEST_F(SettingsControllerTest, TheSlipBallAlertCalibratesWhateverTheButton)
{
    int calibrations = 0;
    SettingsController::Services services;
    services.calibrateSlipball = [&calibrations] { ++calibrations; };
    SettingsController::setServices(services);
    show();
    // Row 2 is the slip ball on a phone, which the fixture's SetUp installs.
    settings_->tableView_didSelectRowAtIndexPath(settings_->tableView(), path(kInstruments, 2).get());
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(textOf(lastAlert()->title()), "Slipball calibration");
    EXPECT_EQ(textOf(lastAlert()->buttonTitleAtIndex(0)), "Calibrate");
    // Button 0 carries out the calibration here, while in the reset alert the same index cancels.
    lastAlert()->tapButtonAtIndex(0);
    EXPECT_EQ(calibrations, 1);
}

TEST_F(SettingsControllerTest, TheScreenRowsPushTheOtherAreasScreenOnce)
{
    struct Case {
        const char* name;
        UIDeviceProfile profile;
        long row;
        // A pointer to the member of Services that the row should call. Just that one is filled
        // in, so a row that calls another command finds it empty and the expected screen does not
        // appear.
        std::function<Ref<UIViewController>()> SettingsController::Services::*command;
    } cases[] = {
        {"audio effects", UIDeviceProfile::tablet(), 3, &SettingsController::Services::audioSettingsController},
        {"recorded flights on a tablet", UIDeviceProfile::tablet(), 4,
         &SettingsController::Services::recordedFlightsController},
        {"recorded flights on a phone", UIDeviceProfile::tallPhone(), 3,
         &SettingsController::Services::recordedFlightsController},
    };
    for (const Case& c : cases) {
        useDevice(c.profile);
        Ref<UIViewController> screen = makeRef<UIViewController>();
        int made = 0;
        SettingsController::Services services;
        // The dot binds tighter than ".*", so this assigns to the member that c.command points at.
        // The lambda refers to locals of this turn of the loop; the next turn, or the reset after
        // the loop, replaces it.
        services.*c.command = [&] {
            ++made;
            return screen;
        };
        SettingsController::setServices(services);
        show();
        Ref<UITableViewCell> cell = cellOf(settings_.get(), kInstruments, c.row);
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator) << c.name;
        UIDriver::selectRow(settings_->tableView(), kInstruments, c.row);
        EXPECT_EQ(navigation_->topViewController(), screen.get()) << c.name;
        // A second tap while the screen is shown pushes nothing more.
        settings_->tableView_didSelectRowAtIndexPath(settings_->tableView(), path(kInstruments, c.row).get());
        // Counts the calls as well as the screen on top, since a second tap that made a screen
        // without showing it would go unnoticed otherwise.
        EXPECT_EQ(made, 1) << c.name;
        navigation_->popViewControllerAnimated(false);
        leave();
    }
    // Without the command the row does nothing.
    SettingsController::setServices({});
    show();
    // The last case left a phone installed, so row 3 is "Recorded flights".
    UIDriver::selectRow(settings_->tableView(), kInstruments, 3);
    EXPECT_EQ(navigation_->topViewController(), settings_.get());
}

}  // namespace
