/*
 * Checks the instrument registry, which both keeps the primary and secondary module lists and is
 * itself the table menu shown as the last phone tab. The layout tests save an order in the user
 * defaults, make a registry and read its lists back; getPrimaryInstruments builds both lists, and
 * secondaryInstruments then returns the other one. A second fixture puts a new registry in a
 * navigation controller and taps its rows. The user defaults, the current device and the shared
 * screens belong to the whole process, so settings and device are put in place before the registry
 * that reads them.
 */
#include "app/shell/root/ConfigurationController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/aerodata/CustomWaypointsController.h"
#include "app/documents/DataSharingController.h"
#include "app/documents/DocumentsBrowser.h"
#include "app/instruments/InstrumentViewController.h"
#include "app/navplan/TimeController.h"
#include "app/shell/InstrumentsLayoutController.h"
#include "app/shell/SettingsController.h"
#include "app/shell/root/InstrumentsController_iPad.h"
#include "app/shell/root/MainViewController.h"
#include "app/shell/root/DisclaimerView.h"
#include "app/shell/root/GraphicalAdvertController.h"
#include "app/shell/root/RootScreensTestSupport.h"
#include "app/terrain/ZR3DViewController.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

using Identifiers = std::vector<std::string>;

// Starts on a tablet profile, because the harness member is built with one. A test about the phone
// has to switch the profile itself before it reads anything that depends on the device.
class ConfigurationControllerTest : public RootScreenTest {
protected:
    // A registry of its own, as the shared one is made.
    static Ref<ConfigurationController> freshRegistry()
    {
        auto registry = makeRef<ConfigurationController>();
        // The menu is a module like the others and is found under its own identifier, so a
        // registry made by hand has to be given it before its lists are built.
        registry->setIdentifier(ConfigurationController::kIdentifier);
        return registry;
    }

    ScreenHarness harness {UIDeviceProfile::tablet(), &RootScreensEnvironment::device()};
};

// The saved primary and secondary lists are read as one sequence. The menu and unknown names are
// taken out, the missing defaults are added in their default order, the first four go to the
// primary list with the menu behind them, and the rest become secondary.
TEST_F(ConfigurationControllerTest, TheSavedLayoutGivesThePrimaryAndSecondaryLists)
{
    struct Case {
        const char* what;
        Identifiers savedPrimary, savedSecondary;
        Identifiers primary, secondary;
    };
    // In the short-list case, Speed, ADF and HSI are left once the menu is taken out. The defaults
    // still missing are VOR and Variometer, so VOR fills the fourth primary place and Variometer
    // goes to the secondary list. In the legacy case three names drop out of the primary list, and
    // ADF and VOR move up from the secondary one to fill it.
    const Case cases[] = {
        {"a first start", {}, {}, {"HSI", "VOR", "ADF", "Speed", "Configuration"}, {"Variometer"}},
        {"the menu saved last comes back once",
         {"ADF", "HSI", "VOR", "Speed", "Configuration"}, {"Variometer"},
         {"ADF", "HSI", "VOR", "Speed", "Configuration"}, {"Variometer"}},
        {"defaults neither list names follow the saved ones, into the primary list when it is short",
         {"Speed", "ADF", "Configuration"}, {"HSI"},
         {"Speed", "ADF", "HSI", "VOR", "Configuration"}, {"Variometer"}},
        {"legacy modules are dropped",
         {"VOR 1", "HSI", "Groundspeed", "VOR 2", "Speed"}, {"ADF", "VOR", "Variometer"},
         {"HSI", "Speed", "ADF", "VOR", "Configuration"}, {"Variometer"}},
        {"identifiers naming no module are dropped",
         {"HSI", "Altimeter 3", "", "VOR"}, {"Weather radar", "Variometer"},
         {"HSI", "VOR", "Variometer", "ADF", "Configuration"}, {"Speed"}},
        {"the map, the time log and the route name modules",
         {"Map", "HSI"}, {"Flight time", "Route"},
         {"Map", "HSI", "Flight time", "Route", "Configuration"}, {"VOR", "ADF", "Speed", "Variometer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The defaults outlast a pass of the loop, so without this a case would start from the
        // layout saved by the one before it.
        clearSettings();
        // A first start is a run with no layout saved, which is not the same as saving two empty
        // lists, so nothing is written for that case.
        if (!c.savedPrimary.empty() || !c.savedSecondary.empty())
            saveLayout(c.savedPrimary, c.savedSecondary);
        Ref<ConfigurationController> registry = freshRegistry();
        // This call has to come before secondaryInstruments, since it is the one that builds both
        // lists.
        EXPECT_EQ(registry->getPrimaryInstruments(), c.primary);
        EXPECT_EQ(registry->secondaryInstruments(), c.secondary);
        // The menu's key leads back to the registry itself, not to a separate screen.
        EXPECT_EQ(registry->getModuleByKey("Configuration"), registry.get());
        for (const std::string& identifier : registry->secondaryInstruments())
            EXPECT_NE(registry->getModuleByKey(identifier), nullptr) << identifier;
    }
}

// Reordering goes through the same filter as loading: the menu is moved from second place to the
// end and "Nothing" is dropped. That leaves Variometer, Speed, ADF and VOR as the four primary
// modules and pushes HSI, the fifth, into the secondary list.
TEST_F(ConfigurationControllerTest, ANewOrderIsSavedAndReadBackTheSame)
{
    Ref<ConfigurationController> registry = freshRegistry();
    registry->getPrimaryInstruments();
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    registry->reloadInstrumentLayout({"Variometer", "Configuration", "Speed", "Nothing", "ADF", "VOR", "HSI"});
    const Identifiers primary = {"Variometer", "Speed", "ADF", "VOR", "Configuration"}, secondary = {"HSI"};
    EXPECT_EQ(registry->primaryInstruments(), primary);
    EXPECT_EQ(registry->secondaryInstruments(), secondary);
    // A second registry shares no lists with the first, so it can show the new order only if
    // reloadInstrumentLayout wrote it to the user defaults.
    Ref<ConfigurationController> next = freshRegistry();
    EXPECT_EQ(next->getPrimaryInstruments(), primary);
    EXPECT_EQ(next->secondaryInstruments(), secondary);
}

// Starting the services is what reads the switch, so the setting is written before startServices
// in each pass. The off case comes first, when this test has not yet started a server that could
// hide a wrong start.
TEST_F(ConfigurationControllerTest, TheWebTransferServerRunsOnlyWhileTheUserHasTheSiteOn)
{
    Ref<NSUserDefaults> settings = NSUserDefaults::standardUserDefaults();
    // The system chooses the port, so that runs side by side never clash.
    settings->setObject(NSNumber::numberWithLongLong(0), NSString::stringWithUTF8String(DataSharingController::kWebPortKey));
    DataSharingController* sharing = DataSharingController::sharedController();
    Ref<ConfigurationController> registry = freshRegistry();
    struct Case {
        bool siteOn;
        bool running;
    };
    for (const Case& c : {Case {false, false}, Case {true, true}}) {
        settings->setObject(NSNumber::numberWithBool(c.siteOn),
                            NSString::stringWithUTF8String(SettingsController::kEnableWebsiteKey));
        registry->startServices();
        EXPECT_EQ(sharing->isWebServerRunning(), c.running) << c.siteOn;
        // Called in the off case as well, so stopping when nothing was started must also leave the
        // server not running.
        registry->stopServices();
        EXPECT_FALSE(sharing->isWebServerRunning()) << "stopped whatever the switch";
    }
}

// Walks the default set, so a module added there is held to the same rules without a change here:
// it must be an InstrumentViewController, carry its set identifier as both identifier and title,
// and have a tab picture and an instrument.
TEST_F(ConfigurationControllerTest, ModulesAreMadeOnceWithTheirIdentifiersTitlesAndPictures)
{
    for (const auto& module : ConfigurationController::defaultSet()) {
        auto* screen = dynamic_cast<InstrumentViewController*>(module.controller);
        // An assertion that ends the test, because the lines below use the pointer.
        ASSERT_NE(screen, nullptr) << module.identifier;
        EXPECT_EQ(screen->identifier(), module.identifier);
        EXPECT_EQ(textOf(screen->title()), module.identifier);
        EXPECT_NE(screen->tabBarItem()->image(), nullptr) << module.identifier << " has its tab picture";
        EXPECT_NE(screen->theInstrument(), nullptr);
    }
    // Asking twice must give the same object. Other tests compare module pointers with these
    // accessors and would fail if a call made a new screen.
    EXPECT_EQ(ConfigurationController::HSI(), ConfigurationController::HSI());
    EXPECT_EQ(ConfigurationController::map(), ConfigurationController::map());
    EXPECT_EQ(textOf(ConfigurationController::map()->title()), "Map");
}

// The four saved primary modules and the menu make five tabs. Instruments stand in the tabs as
// they are, while the documents, the time log and the menu push further screens or need a title
// bar, so they come inside a navigation controller.
TEST_F(ConfigurationControllerTest, ThePhoneTabsWrapTheMenuTheTimeLogAndTheDocumentsInBlackBars)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    saveLayout({"HSI", "Document browser", "Speed", "Flight time"}, {"VOR", "ADF", "Variometer"});
    Ref<ConfigurationController> registry = freshRegistry();
    std::vector<Ref<UIViewController>> tabs = registry->getPrimaryInstrumentsModules();
    // Stops the test on a wrong count, since the loop below uses the tab index on an array of
    // five.
    ASSERT_EQ(tabs.size(), 5u);
    struct Tab {
        bool wrapped;
        UIViewController* module;
    };
    const Tab expected[] = {{false, ConfigurationController::HSI()},
                            {true, ConfigurationController::documentsBrowser()},
                            {false, ConfigurationController::speed()},
                            {true, TimeController::currentFlightSharedTimerController()},
                            {true, registry.get()}};
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // The cast tells the two kinds of tab apart: null means the module is the tab itself,
        // otherwise the module is looked for on top of the navigation stack.
        auto* navigation = dynamic_cast<UINavigationController*>(tabs[i].get());
        EXPECT_EQ(navigation != nullptr, expected[i].wrapped) << i;
        if (navigation) {
            EXPECT_EQ(navigation->topViewController(), expected[i].module) << i;
            EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack) << i;
        } else {
            EXPECT_EQ(tabs[i].get(), expected[i].module) << i;
        }
    }
    // The browser's first indexing runs on its own thread: let it end before the run does.
    DocumentsBrowser* browser = ConfigurationController::documentsBrowser();
    // The wait is bounded, so an indexing run that never ends shows up as the failed expectation
    // after the loop and not as a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (browser->documentsDatasource()->isIndexing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_FALSE(browser->documentsDatasource()->isIndexing());
}

// Covers the ways a key can be answered: a new navigation around the time log, one lasting
// navigation for the route, the bare module for instruments and the map, and null for a name that
// matches nothing, the empty one included.
TEST_F(ConfigurationControllerTest, ModulesReadyToShowComeWrappedWhereTheyNeedNavigation)
{
    Ref<ConfigurationController> registry = freshRegistry();
    registry->getPrimaryInstruments();
    // Kept in a reference while the second one is made. Were it released first, the new navigation
    // could be given the same address and the comparison of the two pointers would mean nothing.
    Ref<UIViewController> first = registry->getModuleWithOptionalNavigationByKey("Flight time");
    Ref<UIViewController> second = registry->getModuleWithOptionalNavigationByKey("Flight time");
    auto* navigation = dynamic_cast<UINavigationController*>(second.get());
    ASSERT_NE(navigation, nullptr);
    EXPECT_NE(first.get(), second.get()) << "a new navigation each time, taking the time log over";
    EXPECT_EQ(navigation->topViewController(), TimeController::currentFlightSharedTimerController());
    EXPECT_EQ(navigation->navigationBar()->barStyle(), UIBarStyleBlack);
    // The key "VOR" leads to the module that the code reaches through VOR1(), while the identifier
    // "VOR 1" counts as a legacy name and is dropped from saved layouts.
    EXPECT_EQ(registry->getModuleWithOptionalNavigationByKey("VOR").get(), ConfigurationController::VOR1());
    EXPECT_EQ(registry->getModuleWithOptionalNavigationByKey("Map").get(), ConfigurationController::map());
    for (const char* unknown : {"Altimeter 3", ""})
        EXPECT_EQ(registry->getModuleWithOptionalNavigationByKey(unknown), nullptr) << unknown;

    // The route comes in its own shared navigation, under either name, until it is cleared.
    UINavigationController* route = ActiveNavPlan::routeNavigationController();
    for (const char* name : {"Route", "Active Navplan"})
        EXPECT_EQ(registry->getModuleWithOptionalNavigationByKey(name).get(), route) << name;
    EXPECT_EQ(route->topViewController(), ActiveNavPlan::sharedController());
    EXPECT_EQ(route->navigationBar()->barStyle(), UIBarStyleBlack);
    // getModuleByKey gives the bare screen where the call with optional navigation gives the
    // controller around it, so the two must not be swapped when comparing pointers.
    EXPECT_EQ(registry->getModuleByKey("Route"), ActiveNavPlan::sharedController());
    // The 3D view is the registry's module without being kept in it.
    EXPECT_EQ(ConfigurationController::X3DModule(), ZR3DViewController::sharedController());
    // Looking in the map itself shows that X3DModule() went to the shared 3D controller without
    // adding an entry under its identifier.
    EXPECT_EQ(registry->moduleByKey().count(ZR3DViewController::kIdentifier), 0u);
    // The bare route pointer is not used after this call. The checks go on with a navigation asked
    // for anew, which must again have the shared route screen on top.
    ActiveNavPlan::clearRouteNavigation();
    Ref<UIViewController> renewed = registry->getModuleWithOptionalNavigationByKey("Route");
    EXPECT_NE(renewed.get(), nullptr);
    EXPECT_EQ(dynamic_cast<UINavigationController*>(renewed.get())->topViewController(),
              ActiveNavPlan::sharedController());
}

// Walks the primary list in order and takes the first HSI, VOR or ADF among the modules on screen;
// Speed, Variometer and the map are passed over. How far it looks depends on the device, which is
// why the profile is part of each case.
TEST_F(ConfigurationControllerTest, TheTargetInstrumentIsTheFirstNavigationInstrumentOnScreen)
{
    struct Case {
        UIDeviceProfile profile;
        Identifiers primary;
        const char* expected;  // identifier of the module whose instrument takes the target; "" for none
    };
    // The second and third cases save the same list with HSI in fourth place. A phone reaches it
    // and gives HSI, a tablet does not and gives none. In the last case the saved two are followed
    // by the defaults HSI and VOR, so HSI, now third, takes the target.
    const Case cases[] = {
        {UIDeviceProfile::phone(), {"Speed", "Variometer", "ADF", "HSI"}, "ADF"},
        {UIDeviceProfile::phone(), {"Speed", "Variometer", "Map", "HSI"}, "HSI"},
        {UIDeviceProfile::tablet(), {"Speed", "Variometer", "Map", "HSI"}, ""},
        {UIDeviceProfile::tablet(), {"VOR", "HSI", "Speed", "ADF"}, "VOR"},
        // The defaults the saved list lacks come after it.
        {UIDeviceProfile::phone(), {"Speed", "Variometer"}, "HSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary.front() + " … on " + (c.profile.idiom ? "a tablet" : "a phone"));
        clearSettings();
        saveLayout(c.primary, {});
        UIDevice::currentDevice()->setProfile(c.profile);
        Ref<ConfigurationController> registry = freshRegistry();
        // Nothing asks for the lists beforehand, so nav1 has to give its answer from a registry
        // that has only just been made.
        AbstractInstrumentView* instrument = registry->nav1();
        if (*c.expected == 0) {
            EXPECT_EQ(instrument, nullptr);
        } else {
            // The cast is unchecked, so a new case may name only a module whose screen is an
            // InstrumentViewController.
            auto* module = static_cast<InstrumentViewController*>(registry->getModuleByKey(c.expected));
            EXPECT_EQ(instrument, module->theInstrument());
        }
    }
}

// Follows an order from the editor's table to the saved settings. This one uses the shared
// registry, because the editor works on that one and would not touch a registry made by
// freshRegistry.
TEST_F(ConfigurationControllerTest, TheLayoutEditorReordersTheSharedRegistryWhichSavesTheOrder)
{
    harness.useDevice(UIDeviceProfile::phone());
    ConfigurationController* shared = ConfigurationController::sharedController();
    shared->sectionsContentForSectionName(ConfigurationController::kConfigurationSection);
    InstrumentsLayoutController* editor = InstrumentsLayoutController::sharedController();
    ASSERT_EQ(shared->screenForKey(ConfigurationController::kInstrumentLayoutKey), editor);
    EXPECT_EQ(shared->screenForKey(ConfigurationController::kSettingsKey), SettingsController::sharedController());

    // An empty screen goes underneath first, so that the editor can be popped again; a navigation
    // controller does not pop its root.
    UINavigationController* navigation = harness.showInNavigation(makeRef<UIViewController>());
    navigation->pushViewController(Ref<UIViewController>(editor), false);
    // The registry's own menu never shows among the modules to order.
    ASSERT_EQ(editor->instrumentsList(), kDefaultInstrumentOrder);
    // Moving row 4 to row 0 turns HSI, VOR, ADF, Speed, Variometer into Variometer, HSI, VOR, ADF,
    // Speed. Speed is now fifth and falls out of the four primary places.
    editor->tableView_moveRowAtIndexPath(editor->tableView(), NSIndexPath::indexPathForRow(4, 0).get(),
                                         NSIndexPath::indexPathForRow(0, 0).get());
    // The registry is checked after the editor has left the stack, so the order must have been
    // handed over by then. The pop is not animated, which lets the checks follow directly.
    navigation->popViewControllerAnimated(false);

    const Identifiers primary = {"Variometer", "HSI", "VOR", "ADF", "Configuration"}, secondary = {"Speed"};
    EXPECT_EQ(shared->primaryInstruments(), primary);
    EXPECT_EQ(shared->secondaryInstruments(), secondary);
    Ref<ConfigurationController> next = freshRegistry();
    EXPECT_EQ(next->getPrimaryInstruments(), primary) << "saved";
    EXPECT_EQ(next->secondaryInstruments(), secondary);
}

// The layout editor reaches the instruments menu through the installed layout registry, whose
// popInstrumentsMenuToRoot acts on the same shared navigation controller that is looked at here.
TEST_F(ConfigurationControllerTest, OpeningTheLayoutEditorOnATabletTakesTheInstrumentsMenuBackToItsRoot)
{
    UIViewController* menu = InstrumentsController_iPad::sharedController();
    UINavigationController* instruments = InstrumentsController_iPad::sharedNavigationController();
    instruments->pushViewController(makeRef<UIViewController>(), false);
    // Makes sure the pushed screen really covers the menu; otherwise the later check would pass
    // without anything having been popped.
    ASSERT_NE(instruments->topViewController(), menu);

    ConfigurationController::sharedController();  // installs the registry the editor asks
    UINavigationController* navigation = harness.showInNavigation(makeRef<UIViewController>());
    navigation->pushViewController(Ref<UIViewController>(InstrumentsLayoutController::sharedController()), false);
    EXPECT_EQ(instruments->topViewController(), menu);
    // The map and the time log have their own places on a tablet.
    const Identifiers expected = {"HSI", "VOR", "ADF", "Speed", "Variometer"};
    EXPECT_EQ(InstrumentsLayoutController::sharedController()->instrumentsList(), expected);
    navigation->popViewControllerAnimated(false);
}

// Shows a registry as what the user sees of it, a table in a navigation controller. A test calls
// show() before anything else, since menu and navigation are null until then.
class ConfigurationMenuTest : public ConfigurationControllerTest {
protected:
    void show(const UIDeviceProfile& profile)
    {
        // The device is set before the registry is made and shown, so the menu is built for the
        // right profile from the start.
        harness.useDevice(profile);
        menu = freshRegistry();
        navigation = harness.showInNavigation(menu);
    }
    // Asks the table for its cells and not the registry for its content, so the texts are those a
    // user would read, in row order.
    std::vector<std::string> rowTexts(long section)
    {
        std::vector<std::string> texts;
        UITableView* table = menu->tableView();
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row)
            texts.push_back(textOf(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get())->textLabel()->text()));
        return texts;
    }
    Ref<ConfigurationController> menu;
    UINavigationController* navigation = nullptr;
};

// Also fixes the row numbers the tests below tap by index: in section 0 the layout editor is row
// 0, the user waypoints 2 and weight and balance 4, and in section 1 the disclaimer is row 0 and
// the other products 1. Reordering the menu means changing those tests too.
TEST_F(ConfigurationMenuTest, APhoneListsTheScreensUnderSectionHeaders)
{
    show(UIDeviceProfile::phone());
    UITableView* table = menu->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->headerTitleForSection(0), "Configuration");
    EXPECT_EQ(table->headerTitleForSection(1), "Information");
    EXPECT_EQ(rowTexts(0),
              (Identifiers{"Instruments layout", "Active countries", "User waypoints", "Settings", "Weight & balance"}));
    EXPECT_EQ(rowTexts(1), (Identifiers{"Disclaimer", "Other products"}));
    // Covers rows 0 to 3. Row 4, the weight and balance row, is not held to having a picture.
    for (long row = 0; row < 4; ++row)
        EXPECT_NE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0).get())->imageView()->image(), nullptr)
            << "every screen's row shows its picture: " << rowTexts(0)[static_cast<std::size_t>(row)];
    UITableViewCell* cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1).get());
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(cell->reuseIdentifier(), ConfigurationController::kCellIdentifier);
    // A section name without content gives an empty list, so callers need no check before they go
    // through it.
    EXPECT_TRUE(menu->sectionsContentForSectionName("kToolsTitle").empty());
    EXPECT_TRUE(menu->sectionsContentForSectionName("Other").empty());
    EXPECT_TRUE(harness.snapshot("shell-configuration-menu-phone.png"));
}

// The menu checks that it is on top before it opens a screen. Without that, a second tap arriving
// while a screen is being pushed could put another one over it.
TEST_F(ConfigurationMenuTest, ARowOpensItsScreenOnlyFromTheTopOfTheStack)
{
    show(UIDeviceProfile::phone());
    UITableView* table = menu->tableView();
    table->userSelectRow(NSIndexPath::indexPathForRow(0, 1).get());
    EXPECT_EQ(navigation->topViewController(), DisclaimerView::sharedController());
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr) << "deselected";
    // Underneath the pushed screen the menu does nothing.
    menu->tableView_didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0).get());
    // Two controllers means the menu and the disclaimer; had the direct call to the menu been
    // obeyed, the layout editor would be the third.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), DisclaimerView::sharedController());
    navigation->popViewControllerAnimated(false);

    // On a phone the other products come up modally over the menu.
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 1).get());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(menu->presentedViewController(), GraphicalAdvertController::sharedController());
    // Closed before the next tap, so that the menu is free again and the shared advert screen is
    // not left presented.
    GraphicalAdvertController::sharedController()->close();
    EXPECT_EQ(menu->presentedViewController(), nullptr);

    // The user waypoints screen is pushed from its row.
    table->userSelectRow(NSIndexPath::indexPathForRow(2, 0).get());
    EXPECT_EQ(navigation->topViewController(), CustomWaypointsController::sharedController());
    navigation->popViewControllerAnimated(false);
}

// A row that cannot open its screen must explain itself in an alert and still be deselected. The
// presenter is shared by the process, so it is emptied first, which lets the count of one stand
// for this tap alone, and emptied again at the end.
TEST_F(ConfigurationMenuTest, TheWeightAndBalanceRowSaysWhyWithoutADefaultAircraft)
{
    show(UIDeviceProfile::phone());
    AlertPresenter::sharedPresenter()->reset();
    UITableView* table = menu->tableView();
    table->userSelectRow(NSIndexPath::indexPathForRow(4, 0).get());
    EXPECT_EQ(navigation->topViewController(), menu.get()) << "no calculator without an aircraft";
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(textOf(alerts[0]->message()), "No default aircraft is set. Choose one in the aircraft list first.");
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr) << "deselected";
    AlertPresenter::sharedPresenter()->reset();
}

// Each pass makes a new menu through show(), so the second device starts again from five rows.
// Registering a screen adds a row named by its title, and registering it again changes nothing.
TEST_F(ConfigurationMenuTest, OnceTheStoreHasAScreenItsRowEndsTheConfigurationAndShowsItModally)
{
    for (const UIDeviceProfile& profile : {UIDeviceProfile::phone(), UIDeviceProfile::tablet()}) {
        show(profile);
        const bool tablet = profile.idiom == UIUserInterfaceIdiomPad;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        UITableView* table = menu->tableView();
        ASSERT_EQ(table->numberOfRowsInSection(0), 5) << "no row without a store screen";
        auto store = makeRef<UIViewController>();
        store->setTitle(NSString::stringWithUTF8String("Store"));
        menu->registerStoreScreen(store.get());
        menu->registerStoreScreen(store.get());
        // The table is told to ask for its rows again, since the registrations came after it was
        // first shown.
        table->reloadData();
        ASSERT_EQ(table->numberOfRowsInSection(0), 6) << "one row, however often registered";
        EXPECT_EQ(rowTexts(0).back(), "Store");

        // Six rows run from 0 to 5, so index 5 is the one added by the store.
        table->userSelectRow(NSIndexPath::indexPathForRow(5, 0).get());
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << "presented, not pushed";
        // On a tablet the menu sits in a popover, so the main screen presents the store as a form
        // sheet; on a phone the menu presents it itself, full screen.
        UIViewController* presenter =
            tablet ? static_cast<UIViewController*>(MainViewController::sharedMainViewController()) : menu.get();
        EXPECT_EQ(presenter->presentedViewController(), store.get());
        EXPECT_EQ(store->modalPresentationStyle(), tablet ? UIModalPresentationFormSheet : UIModalPresentationFullScreen);
        // The tablet's presenter is the shared main screen, which outlives this test, so the store
        // is taken down before the pass ends.
        presenter->dismissViewControllerAnimated(false);
    }
}

// The same row that presents the other products modally on a phone pushes them here. The menu's
// own popover size grows from 352 to 460 in height with that push, while the width stays at 320.
TEST_F(ConfigurationMenuTest, ATabletShowsNoHeadersAndPushesTheOtherProductsInItsPopover)
{
    show(UIDeviceProfile::tablet());
    UITableView* table = menu->tableView();
    EXPECT_EQ(table->headerTitleForSection(0), "");
    EXPECT_EQ(menu->contentSizeForViewInPopover(), CGSizeMake(320, 352));
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 1).get());
    EXPECT_EQ(navigation->topViewController(), GraphicalAdvertController::sharedController());
    EXPECT_EQ(menu->contentSizeForViewInPopover(), CGSizeMake(320, 460));
    navigation->popViewControllerAnimated(false);
}

}  // namespace
