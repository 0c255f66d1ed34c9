// The map's setup panels as a pilot uses them over the map: the airspace
// classes and altitude slider reach the airspace manager (a search follows
// after a pause), the type buttons and the terrain and night switches the
// map's state, the maps panel lists the sources with their credits. Writes
// build/snapshots/map-panel-*.png.
#include "app/map/MapPanelsController.h"

#include <gtest/gtest.h>

#include "app/aerodata/OpenAirManager.h"
#include "app/map/MapSourceList.h"
#include "app/map/MapState.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextView.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// A source with a name, a description and credits, and no tiles.
class CreditedSource : public app::MapSourceAbstract {
public:
    CreditedSource(std::string name, std::string credit) : name_(std::move(name)), credit_(std::move(credit))
    {
        registerSource();
    }
    bool open() override { return true; }
    bool getBounds() override { return true; }
    std::string getName() const override { return name_; }
    std::string mapDescription() const override { return "Relief of " + name_; }
    std::optional<std::string> mapCredit() const override { return credit_; }

private:
    std::string name_, credit_;
};

class MapPanelsControllerTest : public ::testing::Test {
protected:
    MapPanelsControllerTest()
    {
        PlatformClock::setCurrent(&clock);
        airspaces = makeRef<OpenAirManager>(NSUserDefaults::standardUserDefaults(), harness.home() + "/none.db",
                                            [] { return Ref<SQLWrapperObjC>(); });
        MapPanelsController::Services services;
        services.airspaces = [this] { return airspaces.get(); };
        services.searchZones = [this] { ++searches; };
        services.flushTiles = [this] { ++flushes; };
        services.redraw = [this] { ++redraws; };
        services.sources = [this] { return sources.sources(); };
        services.credits = [this] { return sources.activeCredits(); };
        panels = makeRef<MapPanelsController>(*state, std::move(services));
        map = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
        map->setBackgroundColor(UIColor::grayColor());
        harness.window()->addSubview(map);
    }
    ~MapPanelsControllerTest() override
    {
        map->removeFromSuperview();
        panels.reset();
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
        PlatformClock::setCurrent(nullptr);
    }
    UIButton* button(UIView* panel, long tag) { return dynamic_cast<UIButton*>(panel->viewWithTag(tag)); }
    void slide(float value)
    {
        panels->altitudeFilter()->setValue(value);
        panels->altitudeFilter()->sendActionsForControlEvents(UIControlEventValueChanged);
    }
    static void wait(double seconds)
    {
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds).get());
    }
    bool showing(UIView* panel) const { return panel->superview() == map.get(); }

    ManualClock clock;
    ScreenHarness harness;
    Ref<MapState> state = makeRef<MapState>();
    Ref<OpenAirManager> airspaces;
    Ref<app::MapSourceList> heldSources = makeRef<app::MapSourceList>();
    app::MapSourceList& sources = *heldSources;
    int searches = 0, flushes = 0, redraws = 0;
    Ref<MapPanelsController> panels;
    Ref<UIView> map;
};

TEST_F(MapPanelsControllerTest, TheAltitudeSliderNamesAndSetsTheAirspaceFilter)
{
    panels->zonesPanel(map.get());
    struct Case {
        float slider;
        std::string label;
        int altitude;
    };
    const Case cases[] = {
        {20, localized("kAll"), -1000},
        {5, "FL 50", 5000},
        {5.9f, "FL 50", 5000},
        {0, localized("kAirspaceFilter"), 0},
    };
    for (const Case& c : cases) {
        slide(c.slider);
        EXPECT_EQ(textOf(panels->filterLabel()->text()), c.label) << c.slider;
        EXPECT_EQ(airspaces->filteredAltitude(), c.altitude) << c.slider;
    }
    // Only the last change searches, once the pilot has paused.
    wait(0.5);
    EXPECT_EQ(searches, 0);
    wait(0.3);
    EXPECT_EQ(searches, 1);

    // Showing the panel again reads the manager: every altitude is the slider's top.
    slide(20);
    panels->zonesPanel(map.get());
    EXPECT_EQ(panels->altitudeFilter()->value(), 20);
}

TEST_F(MapPanelsControllerTest, ClassButtonsFollowAndChangeTheClassMask)
{
    airspaces->setFilterAltitude(0, (1u << 4) | (1u << 20));
    panels->zonesPanel(map.get());
    EXPECT_TRUE(showing(panels->settingsView()));
    EXPECT_TRUE(button(panels->settingsView(), 4)->isSelected());
    EXPECT_TRUE(button(panels->settingsView(), 20)->isSelected());
    EXPECT_FALSE(button(panels->settingsView(), 3)->isSelected());
    harness.snapshot("map-panel-airspaces.png");

    ASSERT_TRUE(UIDriver::tap(button(panels->settingsView(), 3)));
    ASSERT_TRUE(UIDriver::tap(button(panels->settingsView(), 20)));
    EXPECT_EQ(airspaces->fileredMask(), (1u << 3) | (1u << 4));
    EXPECT_TRUE(button(panels->settingsView(), 3)->isSelected());
    EXPECT_FALSE(button(panels->settingsView(), 20)->isSelected());
}

TEST_F(MapPanelsControllerTest, TypeButtonsAndSwitchesChangeWhatTheMapShows)
{
    state->setFilteredMask((1u << 1) | (1u << 12));
    state->setNightMode(false);
    panels->waypointsPanel(map.get());
    UIView* panel = panels->waypointSettingsView();
    EXPECT_TRUE(showing(panel));
    EXPECT_TRUE(button(panel, 1)->isSelected());
    EXPECT_FALSE(button(panel, 11)->isSelected());
    EXPECT_TRUE(button(panel, MapPanelsController::kTerrainTag)->isSelected()) << "tiles shown";

    ASSERT_TRUE(UIDriver::tap(button(panel, 11)));
    ASSERT_TRUE(UIDriver::tap(button(panel, 1)));
    EXPECT_EQ(state->filteredMask(), (1u << 11) | (1u << 12));

    ASSERT_TRUE(UIDriver::tap(button(panel, MapPanelsController::kTerrainTag)));
    EXPECT_TRUE(state->terrainDisabled());
    EXPECT_FALSE(button(panel, MapPanelsController::kTerrainTag)->isSelected());
    EXPECT_EQ(flushes, 1);
    ASSERT_TRUE(UIDriver::tap(button(panel, MapPanelsController::kNightTag)));
    EXPECT_TRUE(state->nightMode());
    EXPECT_TRUE(button(panel, MapPanelsController::kNightTag)->isSelected());
    harness.snapshot("map-panel-waypoints.png");

    // One panel at a time.
    panels->zonesPanel(map.get());
    EXPECT_FALSE(showing(panel));
    panels->setOverlaySettings();
    EXPECT_FALSE(showing(panels->settingsView()));
}

TEST_F(MapPanelsControllerTest, TheMapsPanelListsTheSourcesTicksTheDrawnOnesAndShowsTheirCredits)
{
    for (const char* name : {"Alps", "Jura", "Plateau"}) {
        auto source = makeRef<CreditedSource>(name, std::string("(c) ") + name + " survey");
        EXPECT_TRUE(source->setActive(std::string(name) != "Jura"));
        sources.addSource(source);
    }
    panels->mapsPanel(map.get());
    UITableView* table = panels->installedMapsTable();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    std::vector<std::string> rows;
    for (long row = 0; row < 3; ++row) {
        Ref<UITableViewCell> cell =
            panels->tableView_cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0).get());
        rows.push_back(textOf(cell->textLabel()->text()) + " / " + textOf(cell->detailTextLabel()->text()) +
                       (cell->accessoryType() == UITableViewCellAccessoryCheckmark ? " \u2713" : ""));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Alps / Relief of Alps \u2713", "Jura / Relief of Jura",
                                              "Plateau / Relief of Plateau \u2713"}));
    EXPECT_EQ(textOf(panels->creditsView()->text()), "Alps\n(c) Alps survey\n\nPlateau\n(c) Plateau survey");
    harness.snapshot("map-panel-maps.png");
}

}  // namespace
