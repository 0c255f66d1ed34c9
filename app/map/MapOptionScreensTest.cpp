// The map's option screens on a phone, driven as a pilot would: what each
// shows of the stored settings, what it writes when a control changes or
// when it leaves, and what the map is told. The map sources are stand-ins
// of a map manager of the test's own; a reader thread walks them while the
// list is reordered. Writes build/snapshots/map-options-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "app/map/AirspacesOptionsController.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/MapCreditController.h"
#include "app/map/MapBackgroundController.h"
#include "app/map/MapManager.h"
#include "app/map/MapManagerTestSupport.h"
#include "app/map/MapOptionsController.h"
#include "app/map/MapSelectionController.h"
#include "app/map/MapState.h"
#include "app/map/MapTile.h"
#include "app/map/MapWidgetsOptionsController.h"
#include "app/map/ObstaclesOptionsController.h"
#include "app/map/WaypointsOptionsController.h"
#include "app/testing/ScreenHarness.h"
#include "app/testing/OwnServicesContext.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using Texts = std::vector<std::string>;

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// A map source that opens without a file: a name, no tiles.
class NamedSource : public app::MapSourceAbstract {
public:
    explicit NamedSource(std::string name) : name_(std::move(name)) { registerSource(); }
    bool open() override { return true; }
    bool getBounds() override { return true; }
    std::string getName() const override { return name_; }

private:
    std::string name_;
};

// A map source with a description line and, unless empty, credits.
class DescribedSource : public NamedSource {
public:
    DescribedSource(std::string name, std::string description, std::string credit)
        : NamedSource(std::move(name)), description_(std::move(description)), credit_(std::move(credit))
    {
    }
    std::string mapDescription() const override { return description_; }
    std::optional<std::string> mapCredit() const override
    {
        return credit_.empty() ? std::nullopt : std::optional<std::string>(credit_);
    }

private:
    std::string description_, credit_;
};

// The profile under the map, counting what the option screens ask of it.
class CountingProfile : public ElevationCompositionView {
public:
    void refreshView(NSObject*) override { ++refreshes; }
    void loadPlaneImage() override { ++planeImages; }
    int refreshes = 0, planeImages = 0;
};

class MapOptionScreensTest : public ::testing::Test {
protected:
    MapOptionScreensTest()
    {
        maps.setOverlayGrid(&grid);
        harness.useContext(services.context);
    }
    ~MapOptionScreensTest() override
    {
        harness.leave();
        maps.setOverlayGrid(nullptr);
    }

    static void store(const char* key, long long value)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value), nsString(key));
    }
    static void forget(const char* key) { NSUserDefaults::standardUserDefaults()->removeObjectForKey(nsString(key).get()); }
    static long long stored(const char* key, long long missing = -99)
    {
        auto* number = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
        return number ? number->longLongValue() : missing;
    }
    // The screen shown at the root of a navigation, under a root screen it
    // can leave back to.
    template <class Screen>
    Screen* open(Ref<Screen> screen)
    {
        UINavigationController* navigation = harness.showInNavigation(makeRef<UIViewController>());
        navigation->pushViewController(screen, false);
        return screen.get();
    }
    void leave() { harness.navigation()->popViewControllerAnimated(false); }
    // Each row's text, " ✓" after a ticked one.
    static Texts rows(UITableViewController* screen, long section)
    {
        Texts texts;
        UITableView* table = screen->tableView();
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            Ref<UITableViewCell> cell =
                screen->tableView_cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section).get());
            texts.push_back(textOf(cell->textLabel()->text()) +
                            (cell->accessoryType() == UITableViewCellAccessoryCheckmark ? " \u2713" : ""));
        }
        return texts;
    }
    static Texts ticked(UITableViewController* screen, long section)
    {
        Texts texts;
        for (const std::string& row : rows(screen, section))
            if (row.ends_with(" \u2713"))
                texts.push_back(row.substr(0, row.size() - 4));
        return texts;
    }
    static void slide(UISlider* slider, float value)
    {
        slider->setValue(value);
        slider->sendActionsForControlEvents(UIControlEventValueChanged);
    }
    static UISlider* sliderOf(FormTableViewController* screen, const char* key)
    {
        return dynamic_cast<UISlider*>(screen->cell(key)->accessoryView());
    }
    static std::string detailOf(FormTableViewController* screen, const char* key)
    {
        return textOf(screen->cell(key)->detailTextLabel()->text());
    }
    std::size_t flushes() const { return static_cast<std::size_t>(std::count(grid.calls.begin(), grid.calls.end(), "clear")); }
    void addSources(int count, int active)
    {
        for (int i = 0; i < count; ++i) {
            auto source = makeRef<NamedSource>("Map " + std::to_string(i));
            if (i < active) {
                EXPECT_TRUE(source->setActive(true));
            }
            maps.mapSources().addSource(source);
        }
    }
    Texts sourceNames()
    {
        Texts names;
        for (const auto& source : maps.mapSources().sources())
            names.push_back(source->sourceName());
        return names;
    }

    ScreenHarness harness;
    TemporaryFolder root {"map-options"};
    RecordingTileServices tiles;
    RecordingGrid grid;
    MapManager maps {{root.path() + "/map", root.path() + "/addon_maps", root.path() + "/MapPackages"}};
    // A hub of the test's own: a shared one would outlive the test with its timers.
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    MapState* const state = services.map.get();
};

TEST_F(MapOptionScreensTest, WaypointTypesTickFromTheMaskAndWriteOnlyTheListedCodes)
{
    struct Case {
        const char* what;
        std::optional<long long> storedMask;
        Texts shown;
        std::vector<long> tapped;  // rows of the types section
        long long written;
    };
    const Texts all = {"Aerodrome", "Heliport", "Seaplane base", "User Waypoint", "Reporting point", "IFR Waypoint",
                       "DME", "NDB", "VOR", "NDB/DME", "VOR/DME", "TACAN", "VORTAC"};
    const Case cases[] = {
        {"first run", std::nullopt, all, {}, 0x1fd3e},
        {"aerodromes and VORs", 0x1002, {"Aerodrome", "VOR"}, {1}, 0x1012},
        {"a type no row offers is dropped", (1 << 20) | 2, {"Aerodrome"}, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.storedMask)
            store("filteredMask", *c.storedMask);
        else
            forget("filteredMask");
        WaypointsOptionsController* screen = open(makeRef<WaypointsOptionsController>(&services.context));
        if (!c.storedMask) {
            EXPECT_EQ(stored("filteredMask"), 0x3ffffff) << "written on the first showing";
        }
        ASSERT_EQ(rows(screen, 1).size(), all.size());
        EXPECT_EQ(ticked(screen, 1), c.shown);
        for (long row : c.tapped)
            UIDriver::selectRow(screen->tableView(), 1, row);
        leave();
        EXPECT_EQ(stored("filteredMask"), c.written);
        EXPECT_EQ(state->filteredMask(), static_cast<uint32_t>(c.written)) << "the map is told";
    }
}

TEST_F(MapOptionScreensTest, WidgetRowsFollowTheWidgetMask)
{
    store("widgetsMask", 5);
    MapWidgetsOptionsController* screen = open(makeRef<MapWidgetsOptionsController>(&services.context));
    EXPECT_EQ(screen->title()->text(), "Widgets options");
    EXPECT_EQ(ticked(screen, 0), Texts({localized("kBearingLine"), localized("kLabelsOnVectors")}));
    UIDriver::selectRow(screen->tableView(), 0, 0);
    UIDriver::selectRow(screen->tableView(), 0, 3);
    leave();
    EXPECT_EQ(stored("widgetsMask"), 12);
    EXPECT_EQ(state->widgetMask(), 12);
}

// The widget and airspace class rows show their pictures, the widget ones on
// rows tall enough for them.
TEST_F(MapOptionScreensTest, WidgetAndAirspaceClassRowsShowTheirPictures)
{
    struct Case {
        const char* screen;
        Ref<FormTableViewController> controller;
        long section;
        long rows;
        double rowHeight, pictureSide;
    };
    const Case cases[] = {
        {"widgets", makeRef<MapWidgetsOptionsController>(&services.context), 0, 4, 64, 56},
        {"airspace classes", makeRef<AirspacesOptionsController>(&services.context), 0, 19, 44, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        FormTableViewController* screen = open(c.controller);
        UITableView* table = screen->tableView();
        ASSERT_EQ(table->numberOfRowsInSection(c.section), c.rows);
        for (long row = 0; row < c.rows; ++row) {
            Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, c.section);
            Ref<UITableViewCell> cell = screen->tableView_cellForRowAtIndexPath(table, path.get());
            SCOPED_TRACE(textOf(cell->textLabel()->text()));
            UIImage* picture = cell->imageView()->image();
            ASSERT_NE(picture, nullptr) << "a picture for the row";
            EXPECT_EQ(picture->size().width, c.pictureSide);
            EXPECT_EQ(table->rectForRowAtIndexPath(path.get()).size.height, c.rowHeight);
        }
        leave();
    }
}

TEST_F(MapOptionScreensTest, LeavingTheAirspaceAndWidgetScreensRefreshesTheProfileOnlyWhileItIsShown)
{
    auto profile = makeRef<CountingProfile>();
    ElevationCompositionView::setSharedView(profile);
    auto under = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "profile shown" : "profile away");
        if (shown)
            under->addSubview(profile);
        open(makeRef<AirspacesOptionsController>(&services.context));
        leave();
        open(makeRef<MapWidgetsOptionsController>(&services.context));
        leave();
        EXPECT_EQ(profile->refreshes, shown ? 1 : 0) << "the airspaces it draws";
        EXPECT_EQ(profile->planeImages, shown ? 1 : 0) << "the aircraft the widgets choose";
    }
    ElevationCompositionView::setSharedView(nullptr);
}

TEST_F(MapOptionScreensTest, EachMapShowsItsDescriptionAndAMapThatIsOffShowsItsCreditsOnATap)
{
    auto on = makeRef<DescribedSource>("Relief", "Shaded relief, 1:500 000", "Relief credits");
    EXPECT_TRUE(on->setActive(true));
    maps.mapSources().addSource(on);
    maps.mapSources().addSource(makeRef<DescribedSource>("Charts", "VFR charts 2026", "Chart office"));
    maps.mapSources().addSource(makeRef<DescribedSource>("Plain", "", ""));
    MapSelectionController* screen = open(makeRef<MapSelectionController>(&services.context, &maps));
    ASSERT_TRUE(screen->tableView()->isEditing()) << "the rows can be dragged";
    EXPECT_EQ(detailOf(screen, "0"), "Shaded relief, 1:500 000");
    EXPECT_EQ(detailOf(screen, "1"), "VFR charts 2026");
    EXPECT_EQ(textOf(screen->cell("1")->textLabel()->text()), "Charts");

    struct Case {
        long row;
        const char* credits;  // none: nothing opens
    };
    for (const Case c : {Case {0, nullptr}, Case {2, nullptr}, Case {1, "Chart office"}}) {
        SCOPED_TRACE(c.row);
        UIDriver::selectRow(screen->tableView(), 0, c.row);
        auto* credits = dynamic_cast<MapCreditController*>(harness.navigation()->topViewController());
        ASSERT_EQ(credits != nullptr, c.credits != nullptr);
        if (credits) {
            EXPECT_EQ(textOf(credits->title()), "Charts");
            harness.navigation()->popViewControllerAnimated(false);
        }
    }
    EXPECT_FALSE(maps.mapSources().sources()[1]->isActive()) << "reading its credits leaves the map off";
}

TEST_F(MapOptionScreensTest, AirspaceMaskRoundTripsAndTheSliderFiltersAltitudes)
{
    forget("zonesFilteredMask");
    AirspacesOptionsController* screen = open(makeRef<AirspacesOptionsController>(&services.context));
    EXPECT_EQ(ticked(screen, 0), Texts({"Class C", "Class D", "CTRs", "Danger", "Restricted", "Prohibited", "TSA",
                                        "TRA", "MATZ (MIL)"}));
    leave();
    EXPECT_EQ(stored("zonesFilteredMask"), 60227608) << "the default mask comes back unchanged";

    struct Case {
        long mode;
        float slider;
        long long zonesAlt;
        std::string text;
        long long modeBit;
    };
    const std::string upTo = localized("kUpTo");
    const Case cases[] = {
        {0, 20, -1, localized("kAll"), 0},
        {0, 0, 0, AirspacesOptionsController::filterText(0, 0), 0},
        {1, 5, 5000, upTo + " FL 50 +/- 1000 ft", 0x20000000},
        {1, 5.7f, 5000, upTo + " FL 50 +/- 1000 ft", 0x20000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        screen = open(makeRef<AirspacesOptionsController>(&services.context));
        UIDriver::selectRow(screen->tableView(), 1, c.mode);
        slide(sliderOf(screen, "ALT_FILTER"), c.slider);
        EXPECT_EQ(detailOf(screen, "ALT_FILTER"), c.text);
        leave();
        EXPECT_EQ(stored("zonesAlt"), c.zonesAlt);
        EXPECT_EQ(stored("zonesFilteredMask") & 0x20000000, c.modeBit);
        EXPECT_EQ(stored("zonesFilteredMask") & ~0x20000000LL, 60227608);
    }
    // The automatic text names the mode, and 20 reads back as every altitude.
    EXPECT_EQ(AirspacesOptionsController::filterText(0, 0).find("%@"), std::string::npos);
    screen = open(makeRef<AirspacesOptionsController>(&services.context));
    store("zonesAlt", -1);
    screen->viewWillAppear(false);
    EXPECT_EQ(sliderOf(screen, "ALT_FILTER")->value(), 20);
}

TEST_F(MapOptionScreensTest, TheObstacleSliderStoresFeetAndShowsTheLoadersFloor)
{
    ObstaclesOptionsController* screen = open(makeRef<ObstaclesOptionsController>(&services.context));
    UISlider* slider = sliderOf(screen, "ALT_FILTER");
    struct Case {
        float slider;
        long long feet;
        std::string text;
    };
    const Case cases[] = {
        {12, 1200, "1200 ft"},
        {12.6f, 1200, "1200 ft"},
        {float(slider->maximumValue()), 40000, localized("kShowAll")},
        {5, 500, "1000 ft"},
        {0, 0, "1000 ft"},
    };
    for (const Case& c : cases) {
        slide(slider, c.slider);
        EXPECT_EQ(stored("obstaclesAircraftMaxAltDelta"), c.feet) << c.slider;
        EXPECT_EQ(detailOf(screen, "ALT_FILTER"), c.text) << c.slider;
    }
    // Read back: the show-all value is the slider's top, 1200 ft its 12.
    for (const Case& c : {cases[0], cases[2]}) {
        store("obstaclesAircraftMaxAltDelta", c.feet);
        screen->viewWillAppear(false);
        EXPECT_EQ(slider->value(), std::floor(c.slider));
        EXPECT_EQ(detailOf(screen, "ALT_FILTER"), c.text);
    }
}

TEST_F(MapOptionScreensTest, WithoutObstacleDatabasesTheSwitchIsOffAndLocked)
{
    store("obstaclesOnMap", 1);
    ObstaclesOptionsController* screen = open(makeRef<ObstaclesOptionsController>(&services.context));
    auto* control = dynamic_cast<UISwitch*>(screen->cell("obstaclesOnMap")->accessoryView());
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->isOn());
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(stored("obstaclesOnMap"), 0);
    EXPECT_EQ(detailOf(screen, "kDbReleased"), localized("kObstaclesDbNotInstalled"));
}

TEST_F(MapOptionScreensTest, TheMapsSwitchTurnsTheTilesOffAndFlushesThem)
{
    MapOptionsController* root = open(makeRef<MapOptionsController>(&services.context, &maps));
    auto* mapsSwitch = dynamic_cast<UISwitch*>(root->cell("kShowMaps")->accessoryView());
    ASSERT_NE(mapsSwitch, nullptr);
    EXPECT_TRUE(mapsSwitch->isOn()) << "tiles shown at first";
    const std::size_t before = flushes();
    ASSERT_TRUE(UIDriver::tap(mapsSwitch));
    EXPECT_EQ(stored("terrainDisabled"), 1);
    EXPECT_TRUE(state->terrainDisabled());
    EXPECT_EQ(flushes(), before + 1);
    EXPECT_EQ(maps.loadImageFromSource("16_8.0000_46.0000"), MapTile::imageWithDefaultBackgroundColor())
        << "the tiles give way to the background";
}

TEST_F(MapOptionScreensTest, TheHundredthMapIsTheLast)
{
    addSources(101, 100);
    MapSelectionController* screen = open(makeRef<MapSelectionController>(&services.context, &maps));
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 101);
    auto* last = dynamic_cast<UISwitch*>(screen->cell("100")->accessoryView());
    ASSERT_NE(last, nullptr);
    last->setOn(true);
    last->sendActionsForControlEvents(UIControlEventValueChanged);
    ASSERT_NE(screen->maximumAlert(), nullptr);
    EXPECT_EQ(textOf(screen->maximumAlert()->title()), localized("kMaximalMapCount"));
    EXPECT_FALSE(last->isOn());
    EXPECT_FALSE(maps.mapSources().sources()[100]->isActive());

    // One off, and the last one may come on.
    auto* first = dynamic_cast<UISwitch*>(screen->cell("0")->accessoryView());
    first->setOn(false);
    first->sendActionsForControlEvents(UIControlEventValueChanged);
    last->setOn(true);
    last->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_TRUE(maps.mapSources().sources()[100]->isActive());
    EXPECT_EQ(maps.activeMapsCount(), 100);
}

TEST_F(MapOptionScreensTest, DraggedAndSwitchedMapsChangeTheListTheTileWalkReadsWhileItReads)
{
    addSources(3, 3);
    MapSelectionController* screen = open(makeRef<MapSelectionController>(&services.context, &maps));
    // A tile worker walks the list the whole time the pilot drags.
    std::atomic<bool> done {false};
    std::atomic<int> walks {0};
    std::thread walker([&] {
        while (!done.load()) {
            maps.loadImageFromSource("16_8.0000_46.0000");
            ++walks;
        }
    });
    const std::size_t before = flushes();
    ASSERT_TRUE(UIDriver::moveRow(screen->tableView(), 0, 0, 0, 2));
    EXPECT_EQ(sourceNames(), Texts({"Map 1", "Map 2", "Map 0"}));
    // Dropped below the last row, the first map lands last.
    screen->tableView_moveRowAtIndexPath(screen->tableView(), NSIndexPath::indexPathForRow(0, 0).get(),
                                         NSIndexPath::indexPathForRow(3, 0).get());
    EXPECT_EQ(sourceNames(), Texts({"Map 2", "Map 0", "Map 1"}));
    // Dragged and switched, over and over, while the walk goes on.
    for (int i = 0; i < 200 || walks.load() == 0; ++i) {
        ASSERT_TRUE(UIDriver::moveRow(screen->tableView(), 0, i % 3, 0, (i + 1) % 3));
        auto* control = dynamic_cast<UISwitch*>(screen->cell(std::to_string(i % 3))->accessoryView());
        ASSERT_NE(control, nullptr);
        control->setOn(!control->isOn());
        control->sendActionsForControlEvents(UIControlEventValueChanged);
        EXPECT_EQ(maps.mapSources().sources()[std::size_t(i % 3)]->isActive(), control->isOn());
    }
    done.store(true);
    walker.join();
    EXPECT_GE(flushes(), before + 2);
    // The rows follow the list, and the order is saved.
    Texts shown;
    for (const std::string& row : rows(screen, 0))
        shown.push_back(row);
    EXPECT_EQ(shown, sourceNames());
    auto* order = dynamic_cast<NSArray*>(
        NSUserDefaults::standardUserDefaults()->objectForKey(nsString("maps_sort_order").get()).get());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(textOf(static_cast<NSString*>(order->objectAtIndex(0).get())), sourceNames()[0]);
}

TEST_F(MapOptionScreensTest, TheBackgroundIsWrittenWhenTheScreenLeaves)
{
    forget("noBackgroundColor");
    MapBackgroundController* screen = open(makeRef<MapBackgroundController>(&services.context, &maps));
    EXPECT_EQ(ticked(screen, 0), Texts({localized("White")}));
    UIDriver::selectRow(screen->tableView(), 0, 1);
    EXPECT_EQ(stored("noBackgroundColor"), -99) << "not before it leaves";
    const std::size_t before = flushes();
    leave();
    EXPECT_EQ(stored("noBackgroundColor"), 1);
    EXPECT_EQ(flushes(), before + 1);
}

TEST_F(MapOptionScreensTest, EachSettingsRowOpensItsScreenAndEachScreenIsSnapshot)
{
    addSources(3, 1);
    store("widgetsMask", 5);
    UINavigationController* navigation = harness.showInNavigation(
        makeRef<MapOptionsController>(&services.context, &maps));
    auto* root = dynamic_cast<MapOptionsController*>(navigation->topViewController());
    ASSERT_NE(root, nullptr);
    harness.snapshot("map-options-root.png");
    struct Case {
        long row;
        std::string title;
        const char* snapshot;
    };
    const Case cases[] = {
        {0, "Waypoints options", "map-options-waypoints.png"},
        {1, localized("kAirspaceOptions"), "map-options-airspaces.png"},
        {2, "Widgets options", "map-options-widgets.png"},
        {3, localized("kMapsSelection"), "map-options-maps.png"},
        {4, localized("kBackgroundColor"), "map-options-background.png"},
        {5, localized("kObstaclesOptions"), "map-options-obstacles.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        UIDriver::selectRow(root->tableView(), 1, c.row);
        ASSERT_NE(navigation->topViewController(), root);
        EXPECT_EQ(navigation->topViewController()->title()->text(), c.title);
        EXPECT_NE(navigation->topViewController()->navigationItem()->rightBarButtonItem(), nullptr)
            << "a Done button on a phone";
        harness.snapshot(c.snapshot);
        navigation->popToRootViewControllerAnimated(false);
    }
}

}  // namespace
