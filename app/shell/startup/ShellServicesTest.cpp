/*
 * Checks the wiring ShellServices sets up by using it from the receiving side. A test installs the
 * services or asks for the delegate's, takes a hook back from the class that holds it, calls it as
 * that class would, and looks at the effect at the far end. Hooks and shared controllers belong to
 * the process, so the fixture clears the hooks between tests. Some checks need a process without a
 * shared map, which is why the one step that builds the map runs in a child process.
 */
#include "app/shell/startup/ShellServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/aerodata/CustomWaypoint.h"
#include "app/aerodata/CustomWaypointsController.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/aircraft/AircraftInterfaceFiles.h"
#include "app/common/IdleTimerRefCount.h"
#include "app/map/GPSView.h"
#include "app/map/MapCommands.h"
#include "app/navplan/NavPlanRecord.h"
#include "app/navplan/NavigationValues.h"
#include "app/navplan/NavplansController.h"
#include "app/shell/root/ConfigurationController.h"
#include "app/map/WaypointsOptionsController.h"
#include "app/sensors/AudioSettingsViewController.h"
#include "app/sensors/RecordedFlightsViewController.h"
#include "app/shell/RunwayFilterController.h"
#include "app/shell/SettingsController.h"
#include "app/store/DeviceDiagnostic.h"
#include "kit/communication/QueuedRequestsManager.h"
#include "kit/ui/FormFieldValidator.h"
#include "kit/ui/UITableViewCellDequeue.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"

namespace {

// The hooks are the process's: each test leaves none behind.
class ShellServicesTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so this also runs after a test that a failed
    // ASSERT ended early. Clean-up written at the end of a test body would be skipped in that
    // case.
    ~ShellServicesTest() override
    {
        // The first test's desktop-sync lambda refers to a vector local to that test. The vector
        // is gone by now, so the settings screen must not keep a way to call it.
        SettingsController::setServices({});
        RunwayFilterController::setFilterChanged(nullptr);
        WaypointsOptionsController::setRunwayFilterController(nullptr);
        DeviceDiagnostic::setSensorsReport(nullptr);
        DeviceDiagnostic::setMemoryReport(nullptr);
        FormFieldValidator::setShared(nullptr);
        QueuedRequestsManager::setKeepAwake({});
        // The count belongs to the process, and the keep-awake test ends with one hold still
        // taken. Without this the next test would start from 1.
        IdleTimerRefCount::reset();
        MapCommands::install({});
        CustomWaypointsController::setEditorMaker(nullptr);
        UIApplication::sharedApplication()->reset();
    }
    // A member outlives the destructor body, so the device is still in place while the hooks above
    // are cleared.
    TemporaryDevice device_;
};

TEST_F(ShellServicesTest, TheSettingsActionsReachTheirOwners)
{
    // Declared before the install because the lambda keeps a reference to it.
    std::vector<bool> desktopSync;
    ShellServices::install([&desktopSync](bool on) { desktopSync.push_back(on); });
    const SettingsController::Services& services = SettingsController::services();

    // ASSERT rather than EXPECT, here and before the other calls: an empty hook ends the test
    // before it is called.
    ASSERT_TRUE(services.setDesktopSyncEnabled);
    services.setDesktopSyncEnabled(true);
    services.setDesktopSyncEnabled(false);
    // One entry for each call, in call order, shows that the switch's value arrives unchanged and
    // that installing alone reports nothing.
    EXPECT_EQ(desktopSync, (std::vector<bool>{true, false}));

    // A factory reset ends the run through the application, never the test process.
    std::vector<int> exits;
    // The handler takes the place of the real exit and records the status. 3 going in and 3 coming
    // out shows that the caller's status is passed on rather than a fixed one.
    UIApplication::sharedApplication()->setExitHandler([&exits](int status) { exits.push_back(status); });
    ASSERT_TRUE(services.exitProcess);
    services.exitProcess(3);
    EXPECT_EQ(exits, std::vector<int>{3});

    ASSERT_TRUE(services.audioSettingsController);
    // Holding the first screen keeps its address in use. Were it released, the second screen could
    // be made at the same address and the comparison below would fail by chance.
    Ref<UIViewController> audio = services.audioSettingsController();
    EXPECT_NE(dynamic_cast<AudioSettingsViewController*>(audio.get()), nullptr);
    EXPECT_NE(services.audioSettingsController().get(), audio.get()) << "a new screen each time";
    ASSERT_TRUE(services.recordedFlightsController);
    EXPECT_EQ(services.recordedFlightsController().get(), RecordedFlightsViewController::sharedController())
        << "the recorder's one screen";

    // These are tested for being set and are not called, so nothing here speaks for their effect.
    // The loop goes over addresses to avoid copying the hooks.
    for (const auto* action : {&services.calibrateSlipball, &services.updateUnits, &services.resetDocumentsDatabase})
        EXPECT_TRUE(*action);
    // The web-transfer rows tell what the server does.
    for (const auto* action : {&services.startWebServer, &services.stopServer})
        EXPECT_TRUE(*action);
    ASSERT_TRUE(services.serverAddress);
    ASSERT_TRUE(services.DAVAddress);
    // Stopping first puts the server in a known state before its texts are read. This test starts
    // no server, so the call also has to work when none is running.
    services.stopServer();
    EXPECT_EQ(services.serverAddress(), "Web server : Inactive");
    EXPECT_EQ(services.DAVAddress(), "WebDAV : Inactive");
}

TEST_F(ShellServicesTest, TheContextHandsTheSameCommandsTheScreensHooksReceive)
{
    const AppContext& context = ShellServices::install([](bool) {});
    // Addresses are compared, so a context holding its own copy of the units would fail even with
    // equal values.
    EXPECT_EQ(&context.units, &Units::sharedUnits());
    ASSERT_TRUE(context.commands.runwayFilterController);
    EXPECT_EQ(context.commands.runwayFilterController().get(), RunwayFilterController::sharedController());

    // The map's waypoint options open the shared runway filter through the context's command.
    auto waypoints = makeRef<WaypointsOptionsController>();
    // Choosing the row pushes a screen, so the options need a navigation stack around them; the
    // check below reads the new top of that stack.
    auto navigation = makeRef<UINavigationController>(waypoints);
    waypoints->tableView_didSelectRowAtIndexPath(waypoints->tableView(), NSIndexPath::indexPathForRow(0, 0).get());
    EXPECT_EQ(navigation->topViewController(), RunwayFilterController::sharedController());

    // A changed filter searches again only in a map already made; it never makes one.
    ASSERT_TRUE(context.commands.findNearbyWaypoints);
    // A precondition of the check after the call: with a map made earlier in this process, finding
    // one afterwards would say nothing about the command.
    ASSERT_EQ(GPSView::sharedViewIfMade(), nullptr);
    context.commands.findNearbyWaypoints();
    EXPECT_EQ(GPSView::sharedViewIfMade(), nullptr);

    // The issue report gets the memory figures and the sensors' values.
    EXPECT_GT(DeviceDiagnostic::memoryDiagnostic()->length(), 0u);
    ASSERT_TRUE(context.commands.sensorsReport);
}

TEST_F(ShellServicesTest, TheMapsTargetReachesTheFlightInformationAndTheNavigationInstrument)
{
    ShellServices::install([](bool) {});
    const MapCommands::Outside& outside = MapCommands::outside();
    ASSERT_TRUE(outside.nextWaypoint);
    ASSERT_TRUE(outside.navigation);

    Ref<NSMutableDictionary> target = NSMutableDictionary::dictionaryWithCapacity(1);
    target->setObject(NSString::stringWithUTF8String("LFMN"), NSString::stringWithUTF8String("waypoint_id"));
    outside.nextWaypoint(target.get());
    // The same object is expected back, not an equal copy, so the flight information shares the
    // dictionary with whoever set the target.
    EXPECT_EQ(NavigationValues::sharedController()->nextWaypoint().get(), target.get());
    // Null is a valid argument and clears the target. It also leaves the shared controller without
    // one for the tests that follow.
    outside.nextWaypoint(nullptr);
    EXPECT_EQ(NavigationValues::sharedController()->nextWaypoint().get(), nullptr) << "a cleared target";

    // Resolved when asked: the registry's first navigation instrument then.
    // Building the registry makes the shared map too, so that happens in a
    // process of its own, leaving this one without a map.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child starts the test program again and runs this test from its
    // beginning, so the install above has happened there too. The child reports through its exit
    // status: 0 when the hook gives the registry's nav1 and that instrument accepts a map
    // waypoint, 1 otherwise. _Exit ends it without running static destructors.
    EXPECT_EXIT(
        {
            AbstractInstrumentView* navigation = MapCommands::outside().navigation();
            const bool first = navigation && navigation == ConfigurationController::sharedController()->nav1() &&
                               navigation->acceptsMapWaypoint();
            std::_Exit(first ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // What the child built stays in the child. The context test relies on this, whichever of the
    // two runs first.
    EXPECT_EQ(GPSView::sharedViewIfMade(), nullptr);
}

TEST_F(ShellServicesTest, TheMapAndTheUserWaypointsScreenOpenTheWaypointEditor)
{
    // An empty desktop-sync function is accepted at installation; nothing in this test calls it.
    ShellServices::install(nullptr);
    Ref<NSMutableDictionary> offered = NSMutableDictionary::dictionaryWithCapacity(2);
    // 46.5 and 7.25 are exact in binary floating point, so the longitude can be compared below
    // without a tolerance.
    WaypointRecord::setDouble(offered.get(), "waypoint_latitude", 46.5);
    WaypointRecord::setDouble(offered.get(), "waypoint_longitude", 7.25);

    // The map's: a stack rooted in a modal editor over a copy of its point.
    ASSERT_TRUE(MapCommands::outside().waypointEditor);
    // This reference owns the stack; the plain pointers taken from it below are valid while it
    // lives.
    Ref<UIViewController> made = MapCommands::outside().waypointEditor(offered.get());
    auto* stack = dynamic_cast<UINavigationController*>(made.get());
    ASSERT_NE(stack, nullptr);
    auto* editor = dynamic_cast<CustomWaypoint*>(stack->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->modal());
    EXPECT_NE(editor->waypoint(), offered.get()) << "Cancel leaves the map's point as it was";
    // Together with the different address this shows a filled copy, not a new empty record.
    EXPECT_EQ(WaypointRecord::number(editor->waypoint(), "waypoint_longitude"), 7.25);
    // Without a point there is no editor, so a caller has to expect null.
    EXPECT_EQ(MapCommands::outside().waypointEditor(nullptr), nullptr);

    // The list's: a pushed editor on the row's own record.
    Ref<UINavigationController> holder =
        makeRef<UINavigationController>(Ref<UIViewController>(CustomWaypointsController::sharedController()));
    // Asking for the view loads it, which has to come before its table is read and a row chosen.
    CustomWaypointsController::sharedController()->view();
    CustomWaypointsController::sharedController()->tableView_didSelectRowAtIndexPath(
        CustomWaypointsController::sharedController()->customWaypointsTable(), NSIndexPath::indexPathForRow(0, 0).get());
    auto* pushed = dynamic_cast<CustomWaypoint*>(holder->topViewController());
    ASSERT_NE(pushed, nullptr);
    EXPECT_FALSE(pushed->modal());
    EXPECT_EQ(WaypointRecord::text(pushed->waypoint(), "waypoint_id"), "");
    // The shared screen outlives this local stack, so the stack is emptied before it goes. The
    // pushed pointer must not be used after this.
    holder->setViewControllers({});
}

TEST_F(ShellServicesTest, QueuedDownloadsKeepTheScreenAwake)
{
    ShellServices::install([](bool) {});
    const QueuedRequestsManager::KeepAwake& awake = QueuedRequestsManager::keepAwake();
    ASSERT_TRUE(awake.take);
    ASSERT_TRUE(awake.giveBack);
    // Starts the count at zero after the install, so the figures below come from the hooks alone.
    IdleTimerRefCount::reset();
    // Two holds give 2 and one return leaves 1: holds are counted, not kept as a flag, so one
    // finished download does not end the hold of another.
    awake.take();
    awake.take();
    EXPECT_EQ(IdleTimerRefCount::count(), 2);
    awake.giveBack();
    EXPECT_EQ(IdleTimerRefCount::count(), 1);
}

TEST_F(ShellServicesTest, EveryCellLayoutTheScreensLoadByNameIsThere)
{
    ShellServices::install([](bool) {});
    for (const char* name : {"CheckmarkCell", "DisclosureCell", "AddRowCell", "BasicInfoCell",
                             "UITextInputPostfixedCell", AircraftInterfaceFiles::kPerformanceInputCell}) {
        Ref<UITableViewCell> cell = UITableViewCellDequeue::dequeueCellWithIdentifier(name, nullptr);
        // ASSERT leaves the whole test at the first missing layout, and the message names it.
        ASSERT_NE(cell, nullptr) << name;
        // Tables look up reusable cells by this identifier, so it has to equal the name the layout
        // was loaded by.
        EXPECT_EQ(cell->reuseIdentifier(), name);
    }
}

TEST_F(ShellServicesTest, FlightPlanFormsCheckTheirFieldsByTheDocumentsRules)
{
    ShellServices::install([](bool) {});
    const FormFieldValidator* validator = FormFieldValidator::shared();
    ASSERT_NE(validator, nullptr) << "without it every grammar field counts as invalid";
    BaseAutoreleasePool pool;
    // Exactly four capital letters: LFMN fits, while LFM is one letter short.
    BaseString* aerodrome = BaseString::stringWithCString("[A-Z]{4}");
    EXPECT_TRUE(validator->matchesGrammar(BaseString::stringWithCString("LFMN"), aerodrome));
    EXPECT_FALSE(validator->matchesGrammar(BaseString::stringWithCString("LFM"), aerodrome));
    auto* field = new (0) BaseDictionary();
    // Five letters, the first four of which fit the grammar. The refusal below shows that the
    // whole value must match, not just a part of it.
    field->setObjectForCStringKey(BaseString::stringWithCString("LFMNX"), "value");
    field->setObjectForCStringKey(aerodrome, "grammar");
    EXPECT_FALSE(validator->validateField(field, true));
}

// A route opened at start-up or by URL becomes a plan of the plan list.
TEST_F(ShellServicesTest, RoutesOpenedFromOutsideBecomePlans)
{
    // install is not called here: the route importer works from the delegate's services alone.
    const VarnelAppDelegate::Services services = ShellServices::delegateServices();
    const std::string gpx = "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\"><rte><name>Opened</name>"
                            "<rtept lat=\"10\" lon=\"20\"/></rte></gpx>";
    Ref<NSData> data = NSData::dataWithBytes(gpx.data(), gpx.size());
    std::string failure;
    ASSERT_TRUE(services.route(data.get(), "opened.gpx", &failure)) << failure;
    // The list was reread: the plan files under the first letter of its title.
    Ref<NSMutableDictionary> sections = NavplansController::sharedController()->sections();
    // The array is held by the sections dictionary, so the plain pointer stays valid after the
    // temporary reference ends.
    const auto* section = dynamic_cast<const NSArray*>(sections->objectForKey(nsString("O").get()).get());
    ASSERT_TRUE(section);
    ASSERT_EQ(section->count(), 1u);
    const auto* plan = dynamic_cast<const NSDictionary*>(section->objectAtIndex(0).get());
    ASSERT_TRUE(plan);
    EXPECT_EQ(NavPlanRecord::text(plan, NavPlanRecord::kTitleKey), "Opened");
    // One route point gives one leg: legs are counted by point, not by the stretch between two
    // points.
    EXPECT_EQ(NavPlanRecord::legs(plan)->count(), 1u);

    // The bytes are those just accepted and only the name differs, so the refusal rests on the
    // file's extension. The reason comes back as an identifier, not as a sentence.
    EXPECT_FALSE(services.route(data.get(), "opened.txt", &failure));
    EXPECT_EQ(failure, "kInvalidFileType");
}

}  // namespace
