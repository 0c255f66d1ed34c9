/*
 * Drives the map's commands through a map view placed in a parent of 768 by 1024 points, then
 * reads back the target, the sheets, the frames and the calls that reached the installed
 * callbacks. The table-driven tests set up the state they depend on again in every round, so a
 * result left by one row cannot pass for the next row's. Sheets are read from the shared
 * presenter, which is reset just before the action that should show one. Callbacks, user defaults
 * and shared views outlive a single test, so the fixture's destructor or the test's last lines put
 * them back.
 */
#include "app/map/MapCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/instruments/InstrumentWaypointSelector.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/MapViewTestSupport.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

// Keeps three outcomes apart for the expectations: "none" for no waypoint, "?" for a waypoint
// whose id is not a string object, and otherwise the id's text.
std::string identifierOf(NSDictionary* waypoint)
{
    if (!waypoint)
        return "none";
    auto* identifier =
        dynamic_cast<NSString*>(waypoint->objectForKey(NSString::stringWithUTF8String("waypoint_id").get()).get());
    return identifier ? identifier->text() : "?";
}

// The target announcements the base library's centre delivers: the latitude
// of each (NAN for one without a waypoint).
class BaseTargetListener : public BaseObject {
public:
    // Retains the name for the listener's whole life, since the destructor releases it, and
    // registers for that one name only.
    BaseTargetListener()
    {
        name_ = BaseString::stringWithCString(MapCommands::kTargetWaypointSetNotification);
        BaseObject::retain(name_);
        NotificationCenter::defaultCenter()->addObserver(this, name_);
    }
    // Leaves the centre before the name is released, so no later announcement is aimed at a
    // destroyed listener.
    ~BaseTargetListener() override
    {
        NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
        BaseObject::release(name_);
    }
    // Turns each delivery into one number. Data that is not a dictionary, as when the target is
    // cleared, becomes NAN, so a clearing still counts as an entry instead of going unnoticed.
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        auto* waypoint = dynamic_cast<BaseDictionary*>(data);
        latitudes.push_back(waypoint ? BaseDictionary::doubleForCStringKey(waypoint, "waypoint_latitude", -1) : NAN);
        return nullptr;
    }
    // In order of arrival, one entry for each announcement.
    std::vector<double> latitudes;

private:
    // Holds a reference of its own, taken in the constructor and given up in the destructor.
    BaseString* name_;
};

// The map in a parent of the tablet's screen, as its screen hosts it, with
// nothing installed outside the map unless a test installs it.
class MapCommandsTest : public MapViewTest {
protected:
    // The map needs a superview because its buttons and data bar are placed there and not in the
    // map itself. The reset keeps sheets of earlier tests out of the count in shownSheet().
    MapCommandsTest()
    {
        parent = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
        parent->addSubview(map);
        AlertPresenter::sharedPresenter()->reset();
    }
    // The callbacks are static and the tests' closures capture locals by reference, so they must
    // not stay installed once a test is over. Installing an empty set drops them, including after
    // an assertion that ended the test early.
    ~MapCommandsTest() override
    {
        MapCommands::install({});
        AlertPresenter::sharedPresenter()->reset();
    }
    MapCommands& commands() { return map->commands(); }
    // The only sheet shown since the last reset.
    UIActionSheet* shownSheet()
    {
        // The result is a borrowed pointer: these references end on return, so the sheet has to be
        // held elsewhere while the caller uses it.
        std::vector<Ref<UIActionSheet>> sheets = AlertPresenter::sharedPresenter()->shownActionSheets();
        // A fatal assertion is only possible in a function returning void, so a wrong count is
        // merely recorded here. With no sheet the result is null, which the callers check with
        // ASSERT_NE before going on.
        EXPECT_EQ(sheets.size(), 1u);
        return sheets.empty() ? nullptr : sheets.back().get();
    }
    // Titles in index order, the same indexes tapButtonAtIndex takes, so a test's row number can
    // be read off the expected list. A null sheet gives an empty list.
    std::vector<std::string> buttons(UIActionSheet* sheet)
    {
        std::vector<std::string> titles;
        for (long i = 0; sheet && i < sheet->numberOfButtons(); ++i)
            titles.push_back(sheet->buttonTitleAtIndex(i)->text());
        return titles;
    }
    // Makes a separate instrument on each call, so a test can tell which of several received a
    // waypoint.
    Ref<AbstractInstrumentView> instrument() { return makeRef<AbstractInstrumentView>(CGRectMake(0, 0, 100, 100), manager()); }

    // The superview in which the tests look for the buttons, the data bar and the terrain profile.
    Ref<UIView> parent;
};

// Takes a point to a position and back to a point, at 6 latitudes, 3 scales and 25 places on the
// view, 450 round trips in all. The high latitudes matter because the longitude scale depends on
// the cosine of the centre's latitude.
TEST_F(MapCommandsTest, APointAndItsPositionConvertBothWaysEverywhereOnTheView)
{
    const double latitudes[] = {0, 15, 30, 45, 60, 75};
    const double scales[] = {MapState::kMinScale, 17.4, MapState::kMaxScale};
    const CGSize size = map->contextRect().size;
    for (double latitude : latitudes)
        for (double scale : scales) {
            SCOPED_TRACE("latitude " + std::to_string(latitude) + ", scale " + std::to_string(scale));
            map->setCurrentPan(7.25, latitude);
            map->setCurrentScale(scale);
            double longitude = 0, back = 0;
            // The middle of the view must give the map centre itself. The round trips below could
            // not show a shift that both directions share, because it would cancel out.
            map->lonLatForPoint(longitude, back, CGPointMake(size.width / 2, size.height / 2));
            EXPECT_NEAR(longitude, 7.25, 1e-12);
            EXPECT_NEAR(back, latitude, 1e-12);
            // The fractions 0 and 1 put points on the edges and corners, the farthest from the
            // centre.
            for (double u : {0.0, 0.1, 0.5, 0.9, 1.0})
                for (double v : {0.0, 0.2, 0.5, 0.8, 1.0}) {
                    const CGPoint p = CGPointMake(u * size.width, v * size.height);
                    double lon = 0, lat = 0;
                    map->lonLatForPoint(lon, lat, p);
                    const CGPoint q = map->pointForLon(lon, lat);
                    EXPECT_NEAR(q.x, p.x, 1e-3) << u << ", " << v;
                    EXPECT_NEAR(q.y, p.y, 1e-3) << u << ", " << v;
                }
        }
}

TEST_F(MapCommandsTest, ATargetAndItsClearingAreAnnouncedOnBothCentres)
{
    BaseTargetListener base;
    std::vector<double> platform;
    // Records in the same form as the base listener, with NAN for no latitude, so one loop can
    // check both lists.
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [&platform](NSNotification* n) {
            NSDictionary* info = n->userInfo();
            auto* latitude = info ? dynamic_cast<NSNumber*>(
                                        info->objectForKey(NSString::stringWithUTF8String("waypoint_latitude").get()).get())
                                  : nullptr;
            platform.push_back(latitude ? latitude->doubleValue() : NAN);
        },
        NSString::stringWithUTF8String(MapCommands::kTargetWaypointSetNotification).get(), nullptr);

    map->setWaypoint(waypoint("LFMN", 43.66, 7.21));
    map->_clearAll();
    // The closure writes to a local vector, so it has to be gone before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(this);

    for (const std::vector<double>* seen : {&base.latitudes, &platform}) {
        // Fatal, because the next two lines index the entries.
        ASSERT_EQ(seen->size(), 2u);
        EXPECT_DOUBLE_EQ((*seen)[0], 43.66);
        // NAN is unequal to itself, so an equality check could not confirm the clearing.
        EXPECT_TRUE(std::isnan((*seen)[1])) << "the clearing carries no waypoint";
    }
}

// From the aircraft at 43.60, 7.20, NEAR lies 0.05 degrees north, about 3 nautical miles, and FAR
// 0.3 degrees, about 18. HELI is only some 11 metres away and must still lose to FAR, because it
// is not an airport.
TEST_F(MapCommandsTest, TheNearestAirportIsTheFirstOfEqualDistancesAndNoneLeavesNoTarget)
{
    fly({.latitude = 43.60, .longitude = 7.20, .horizontalAccuracy = 5, .verticalAccuracy = 7});
    struct Case {
        const char* name;
        std::vector<Ref<NSDictionary>> nearby;
        const char* target;
    };
    // The first two rows hold the same pair in opposite order, so the winner can only come from
    // the position in the list, not from the identifier.
    const Case cases[] = {
        {"two at the same place", {nearbyWaypoint("FIRST", 1, 43.65, 7.25), nearbyWaypoint("SECOND", 1, 43.65, 7.25)},
         "FIRST"},
        {"the same, listed the other way", {nearbyWaypoint("SECOND", 1, 43.65, 7.25), nearbyWaypoint("FIRST", 1, 43.65, 7.25)},
         "SECOND"},
        {"a nearer one after a farther one", {nearbyWaypoint("FAR", 1, 43.9, 7.2), nearbyWaypoint("NEAR", 1, 43.65, 7.2)},
         "NEAR"},
        {"a nearer heliport is no airport", {nearbyWaypoint("HELI", 2, 43.6001, 7.20), nearbyWaypoint("FAR", 1, 43.9, 7.2)},
         "FAR"},
        {"no airport", {nearbyWaypoint("HELI", 2, 43.6001, 7.20)}, "none"},
        {"nothing nearby", {}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an old target, so that "none" proves it was cleared and not merely never
        // set.
        map->setWaypoint(waypoint("OLD", 44, 7));
        Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(c.nearby.size());
        for (const Ref<NSDictionary>& w : c.nearby)
            nearby->addObject(w);
        map->setCachedNearbyWaypoints(nearby);
        map->_selectNearestAirfield();
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), c.target);
        // Compares the objects and not just their ids: the view and its state must refer to the
        // same waypoint, or both to none.
        EXPECT_EQ(map->state()->target().waypoint.get(), map->selectedWaypoint());
    }
}

// Taps each of the four buttons in turn. The cached nearby list holds a single airport, so the
// third answer has only one possible result.
TEST_F(MapCommandsTest, TheSelectSheetAnswersByIndex)
{
    // Counts how often the search is opened and remembers for which view, without showing
    // anything.
    struct Selector : InstrumentWaypointSelector {
        void setOwner(AbstractInstrumentView* view) override { owner = view; }
        void presentPOISelectorPane() override { ++opened; }
        AbstractInstrumentView* owner = nullptr;
        int opened = 0;
    } selector;
    // The installed pointer refers to a local object, hence the install of null at the end of the
    // test.
    InstrumentWaypointSelector::install(&selector);
    fly({.latitude = 43.60, .longitude = 7.20, .horizontalAccuracy = 5, .verticalAccuracy = 7});
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(1);
    nearby->addObject(nearbyWaypoint("NEAR", 1, 43.65, 7.20));
    map->setCachedNearbyWaypoints(nearby);

    struct Case {
        long index;
        const char* target;
        int searches;
    };
    // Opening the search (index 1) also clears the target, so OLD is gone before anything has been
    // chosen. Only cancel, index 3, keeps it.
    const Case cases[] = {{0, "none", 0}, {1, "none", 1}, {2, "NEAR", 0}, {3, "OLD", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        selector.opened = 0;
        map->setWaypoint(waypoint("OLD", 44, 7));
        AlertPresenter::sharedPresenter()->reset();
        map->selectPOI(nullptr);
        UIActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title()->text(), localizedText("kSelectAnOption"));
        EXPECT_EQ(buttons(sheet), (std::vector<std::string> {localizedText("kClearAll"), localizedText("kWaypoints"),
                                                             localizedText("kNearestAirfield"), localizedText("cancel")}));
        sheet->tapButtonAtIndex(c.index);
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), c.target);
        EXPECT_EQ(selector.opened, c.searches);
        // The owner is not reset between rounds, so it says something only in the round that
        // opened the search.
        if (c.searches) {
            EXPECT_EQ(selector.owner, map.get());
        }
        EXPECT_EQ(commands().selectActionSheet(), nullptr) << "the sheet is let go";
    }
    InstrumentWaypointSelector::install(nullptr);
}

// The answer decides who receives the picked waypoint, and everyone else must keep what they had.
TEST_F(MapCommandsTest, APickedWaypointGoesToTheMapOrTheInstrumentOfTheAnswer)
{
    Ref<AbstractInstrumentView> hsi = instrument(), vor = instrument(), adf = instrument();
    MapCommands::Outside outside;
    // The callbacks hand out plain pointers, so the instruments must stay held by the references
    // above for as long as the callbacks may be used.
    outside.hsi = [&] { return hsi.get(); };
    outside.vor = [&] { return vor.get(); };
    outside.adf = [&] { return adf.get(); };
    MapCommands::install(outside);
    AlertPresenter::sharedPresenter()->reset();
    // The map has no picked waypoint yet, so the action must end before it shows a sheet.
    map->waypointAction(nullptr);
    EXPECT_TRUE(AlertPresenter::sharedPresenter()->shownActionSheets().empty()) << "nothing picked, nothing asked";

    struct Case {
        long index;
        const char* map, *hsi, *vor, *adf;
    };
    // Index 0 changes the map alone, 1 to 3 change one instrument each and leave the map on OLD,
    // and 4 is cancel, which changes nothing.
    const Case cases[] = {{0, "PICK", "none", "none", "none"}, {1, "OLD", "PICK", "none", "none"},
                          {2, "OLD", "none", "PICK", "none"},  {3, "OLD", "none", "none", "PICK"},
                          {4, "OLD", "none", "none", "none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Without this, the waypoint given in an earlier round would still be there and look like
        // a second receiver.
        for (const Ref<AbstractInstrumentView>& i : {hsi, vor, adf})
            i->setWaypoint(nullptr);
        map->setWaypoint(waypoint("OLD", 44, 7));
        // The closest waypoint is what waypointAction takes as the picked one.
        map->setClosestWaypoint(waypoint("PICK", 43.5, 7.1));
        AlertPresenter::sharedPresenter()->reset();
        map->waypointAction(nullptr);
        UIActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title()->text(), localizedText("kAffectWaypointTo"));
        EXPECT_EQ(buttons(sheet), (std::vector<std::string> {localizedText("kMapDirectTo"), "HSI", "VOR", "ADF",
                                                             localizedText("cancel")}));
        sheet->tapButtonAtIndex(c.index);
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), c.map);
        EXPECT_EQ(identifierOf(hsi->selectedWaypoint()), c.hsi);
        EXPECT_EQ(identifierOf(vor->selectedWaypoint()), c.vor);
        EXPECT_EQ(identifierOf(adf->selectedWaypoint()), c.adf);
    }
}

// One interface, two behaviours: the map first asks where the chosen waypoint should go, while an
// instrument takes it at once without a sheet.
TEST_F(MapCommandsTest, TheSelectorsChoiceReachesTheAssignSheetOfTheMapOrTheInstrumentItself)
{
    map->setWaypoint(waypoint("OLD", 44, 7));
    AlertPresenter::sharedPresenter()->reset();
    POISelectorOwner* mapOwner = map.get();
    mapOwner->takeSelectedWaypoint(NSMutableDictionary::dictionaryWithDictionary(waypoint("PICK", 43.5, 7.1).get()),
                                   nullptr);
    UIActionSheet* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title()->text(), localizedText("kAffectWaypointTo"));
    sheet->tapButtonAtIndex(0);  // direct to
    EXPECT_EQ(identifierOf(map->selectedWaypoint()), "PICK");
    EXPECT_TRUE(mapOwner->closesFromTabBar());

    Ref<AbstractInstrumentView> hsi = instrument();
    POISelectorOwner* instrumentOwner = hsi.get();
    instrumentOwner->takeSelectedWaypoint(NSMutableDictionary::dictionaryWithDictionary(waypoint("VOR", 43, 7).get()),
                                          nullptr);
    EXPECT_EQ(identifierOf(hsi->selectedWaypoint()), "VOR");
    EXPECT_TRUE(instrumentOwner->closesFromTabBar());
}

// Checks both uses of an offered point and cancel, and that the point and the sheet are let go
// after each of them.
TEST_F(MapCommandsTest, TheNewWaypointSheetGoesDirectOrToTheEditorAndAlwaysDropsTheOfferedPoint)
{
    std::vector<std::string> edited;
    MapCommands::Outside outside;
    // Notes which waypoint the editor was asked for and returns a new controller, which the
    // command then has to present.
    outside.waypointEditor = [&](NSDictionary* w) {
        edited.push_back(identifierOf(w));
        return makeRef<UIViewController>();
    };
    MapCommands::install(outside);
    // Gives the first round's leave() a screen to leave.
    harness.show(makeRef<UIViewController>());
    struct Case {
        long index;
        const char* target;
        std::size_t edits;
    };
    // Direct to moves the target from OLD to TEMP without an edit. Storing calls the editor once
    // and keeps OLD, and cancel does neither.
    for (const Case& c : {Case {0, "TEMP", 0}, Case {1, "OLD", 1}, Case {2, "OLD", 0}}) {
        SCOPED_TRACE(c.index);
        edited.clear();
        // A fresh root screen in each round, so that an editor presented earlier is not taken for
        // this round's.
        harness.leave();
        harness.show(makeRef<UIViewController>());
        map->setWaypoint(waypoint("OLD", 44, 7));
        // Has to come before the sheet, which receives only a title and acts on the temporary
        // waypoint once answered.
        commands().setTemporaryWaypoint(waypoint("TEMP", 43.5, 7.1));
        AlertPresenter::sharedPresenter()->reset();
        commands().presentNewWaypointSheet(NSString::stringWithUTF8String("N 43 30"));
        UIActionSheet* sheet = shownSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(buttons(sheet), (std::vector<std::string> {localizedText("kDirectTo"), localizedText("kInsertInDatabase"),
                                                             localizedText("cancel")}));
        sheet->tapButtonAtIndex(c.index);
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), c.target);
        // Fatal, because the branch below reads the first entry.
        ASSERT_EQ(edited.size(), c.edits);
        if (c.edits) {
            EXPECT_EQ(edited[0], "TEMP");
            UIViewController* shown = harness.window()->rootViewController()->presentedViewController();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->modalPresentationStyle(), UIModalPresentationFormSheet) << "a form sheet on a tablet";
        }
        // The editor recorded TEMP although nothing is left here, so the waypoint is handed over
        // before it is dropped.
        EXPECT_EQ(commands().temporaryWaypoint(), nullptr);
        EXPECT_EQ(commands().newWaypointActionSheet(), nullptr);
    }
}

// The fixture installs no callbacks, so the editor is empty here and the command can only report
// that.
TEST_F(MapCommandsTest, WithoutAnInstalledEditorStoringAWaypointOpensNothingAndSaysSo)
{
    std::vector<std::string> warnings;
    // Keeps only warnings of the map's area, so messages from elsewhere do not disturb the count.
    // The text is copied because a string_view does not own it.
    Diagnostics::Sink previous = Diagnostics::setSink([&](Diagnostics::Level level, std::string_view area, std::string_view message) {
        if (level == Diagnostics::Level::warning && area == "app.map")
            warnings.emplace_back(message);
    });
    harness.show(makeRef<UIViewController>());
    commands().setTemporaryWaypoint(waypoint("TEMP", 43.5, 7.1));
    map->addWaypointToDB();
    // Put back before the checks, since a fatal one would return early and leave a sink that
    // writes to a destroyed vector.
    Diagnostics::setSink(previous);
    EXPECT_EQ(harness.window()->rootViewController()->presentedViewController(), nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("editor"), std::string::npos) << warnings[0];
}

// Covers the cases that must leave the route alone: no temporary waypoint, and one that is not
// among the route points, each with a row id and with none.
TEST_F(MapCommandsTest, AStoredWaypointReplacesOnlyARoutePointThatIsTheTemporaryOne)
{
    Ref<NSDictionary> temporary = waypoint("TEMP", 43.5, 7.1), other = waypoint("RTE", 43.6, 7.2);
    Ref<NSMutableArray> route = NSMutableArray::arrayWithCapacity(1);
    route->addObject(other);
    map->setFlightPlan(route);
    const std::string id = "42";
    for (NSDictionary* offered : {static_cast<NSDictionary*>(nullptr), temporary.get()}) {
        commands().setTemporaryWaypoint(Ref<NSDictionary>(offered));
        map->didAddWaypointToDB(&id);
        map->didAddWaypointToDB(nullptr);
        ASSERT_EQ(commands().flightPlan()->count(), 1u);
        // Compares the object itself, so a replacement by a record with the same content would be
        // noticed too.
        EXPECT_EQ(commands().flightPlan()->objectAtIndex(0).get(), other.get());
    }
}

// Goes through the combinations of panned, track-up and edit mode and checks the mode, the angle
// and the height that refreshMapModeButton() leaves behind.
TEST_F(MapCommandsTest, TheModeButtonTheAngleAndTheViewSizeFollowTheMode)
{
    fly({.latitude = 43.6, .longitude = 7.2, .horizontalAccuracy = 5, .verticalAccuracy = 7, .course = 90, .speed = 50});
    map->updateCourse(nullptr);
    // Fatal because the track-up row expects exactly this angle; without a known track its result
    // would mean nothing.
    ASSERT_NEAR(map->visualTrackAngle(), 90, 1e-3);
    struct Case {
        bool panned, trackUp, edit;
        MapCommands::MapMode mode;
        double angle, height;
    };
    // The track-up height: 1024 times 4 / 3 is 1365.33, less 40 gives 1325.33. The width stays
    // 768.
    const double ahead = 1024.0 * 4 / 3 - 40;
    // Edit mode overrides track-up for both angle and height. The last row shows that panning does
    // not: the mode reads panned and the angle stays, yet the view keeps the taller track-up size.
    const Case cases[] = {
        {false, false, false, MapCommands::MapMode::northUp, 0, 1024},
        {false, true, false, MapCommands::MapMode::trackUp, 90, ahead},
        {false, true, true, MapCommands::MapMode::northUp, 0, 1024},
        {true, false, false, MapCommands::MapMode::panned, 33, 1024},
        {true, true, false, MapCommands::MapMode::panned, 33, ahead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.panned) + std::to_string(c.trackUp) + std::to_string(c.edit));
        map->setPanned(c.panned);
        map->setRotable(c.trackUp);
        map->setEditMode(c.edit);
        // 33 is neither north-up's 0 nor the track's 90, so the result shows whether the refresh
        // replaced the angle or left it alone.
        map->state()->setAngle(33);
        map->refreshMapModeButton();
        EXPECT_EQ(commands().mapMode(), c.mode);
        EXPECT_NEAR(map->currentPanAngle(), c.angle, 1e-3);
        EXPECT_DOUBLE_EQ(map->frame().size.height, c.height);
        EXPECT_DOUBLE_EQ(map->frame().size.width, 768);
    }
    EXPECT_STREQ(MapCommands::imageNameForMode(MapCommands::MapMode::northUp), "nord-up.png");
    EXPECT_STREQ(MapCommands::imageNameForMode(MapCommands::MapMode::trackUp), "track-up.png");
    EXPECT_STREQ(MapCommands::imageNameForMode(MapCommands::MapMode::panned), "panned.png");
}

// One press does one thing: a panned map only comes back to the aircraft, and it takes another
// press to change the orientation.
TEST_F(MapCommandsTest, TheModeButtonReturnsAPannedMapFirstAndNeverTurnsItInEditMode)
{
    struct Case {
        bool panned, trackUp, edit;
        bool pannedAfter, trackUpAfter;
    };
    const Case cases[] = {
        {true, true, false, false, true},    // back to the aircraft, still track-up
        {true, false, false, false, false},  // back to the aircraft, still north-up
        {false, false, false, false, true},
        {false, true, false, false, false},
        {false, false, true, false, false},  // edit mode stays north-up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.panned) + std::to_string(c.trackUp) + std::to_string(c.edit));
        // A press changes the panned or the track-up flag, so all the inputs are set again for
        // each row.
        map->setPanned(c.panned);
        map->setRotable(c.trackUp);
        map->setEditMode(c.edit);
        map->toggleMapMode(nullptr);
        EXPECT_EQ(map->panned(), c.pannedAfter);
        EXPECT_EQ(map->rotable(), c.trackUpAfter);
    }
}

// Builds the buttons once as a tablet and once as a phone, and checks where they stand and that
// the mode button is wired to its command.
TEST_F(MapCommandsTest, TheControlButtonsStandInTheParentAndTheSettingsButtonOnlyOnAPhone)
{
    struct Case {
        const char* device;
        UIDeviceProfile profile;
        bool settings;
    };
    for (const Case& c : {Case {"tablet", UIDeviceProfile::tablet(), false}, Case {"phone", UIDeviceProfile::phone(), true}}) {
        SCOPED_TRACE(c.device);
        UIDevice::currentDevice()->setProfile(c.profile);
        map->setDisplayNavInfo(true);
        map->buildControlButtons();
        UIButton* mode = commands().mapModeButton();
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->superview(), parent.get());
        // The buttons form a column at x = 5 in steps of 50 points: mode at 5, settings at 55,
        // replay at 105. The replay button keeps its place on a tablet, where the slot at 55 stays
        // empty.
        EXPECT_EQ(mode->frame(), CGRectMake(5, 5, 40, 40));
        EXPECT_EQ(map->playerButton()->superview(), parent.get());
        EXPECT_EQ(map->playerButton()->frame(), CGRectMake(5, 105, 40, 40));
        EXPECT_TRUE(map->playerButton()->isHidden()) << "no replay running";
        UIButton* settings = commands().settingsButton();
        // The pointer may be null, so "none" and "not in the parent" both count as not shown.
        EXPECT_EQ(settings && settings->superview() == parent.get(), c.settings);
        if (c.settings) {
            EXPECT_EQ(settings->frame(), CGRectMake(5, 55, 40, 40));
        }
        EXPECT_TRUE(map->displayNavInfo()) << "the data bar is shown";
        EXPECT_EQ(dataBar->superview(), parent.get());

        // Sends the touch event instead of calling the command, which also proves that the
        // button's action is connected.
        map->setPanned(true);
        mode->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_FALSE(map->panned()) << "the mode button brings the map back";
        if (settings)
            settings->removeFromSuperview();
    }
}

// The profile needs "elevationGraph" on and "3DActive" off; each of the other two rows breaks one
// of these conditions.
TEST_F(MapCommandsTest, TheProfileGoesUnderTheMapOnlyWhenTheSettingsAskForIt)
{
    std::vector<UIView*> below;
    MapCommands::Outside outside;
    // Only ever adds a view and does nothing more for null, so when the profile disappears in the
    // later rows, that is the command's own doing.
    outside.displayViewBelow = [&](UIView* view) {
        below.push_back(view);
        if (view)
            parent->addSubview(Ref<UIView>(view));
    };
    MapCommands::install(outside);
    struct Case {
        long graph, active3D;
        bool shown;
    };
    // The shown case comes first, so the second row has a profile on screen to take away.
    for (const Case& c : {Case {1, 0, true}, Case {0, 0, false}, Case {1, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.graph) + std::to_string(c.active3D));
        setting("elevationGraph", c.graph);
        setting("3DActive", c.active3D);
        below.clear();
        map->showElevationWindow();
        // The screen is told exactly once in either case; null tells it that nothing belongs under
        // the map.
        ASSERT_EQ(below.size(), 1u);
        EXPECT_EQ(below[0], c.shown ? ElevationCompositionView::sharedView() : nullptr);
        EXPECT_EQ(ElevationCompositionView::isDisplayed(), c.shown);
    }
    // The shared view and the two settings would otherwise carry over into later tests.
    ElevationCompositionView::setSharedView(nullptr);
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(NSString::stringWithUTF8String("elevationGraph").get());
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(NSString::stringWithUTF8String("3DActive").get());
}

// The instrument receives the target only with the setting off and outside edit mode, and the last
// two rows each break one of these conditions.
TEST_F(MapCommandsTest, TheNavigationInstrumentFollowsTheTargetUnlessTheSettingOrEditModeSaysNo)
{
    Ref<AbstractInstrumentView> nav = instrument();
    MapCommands::Outside outside;
    outside.navigation = [&] { return nav.get(); };
    MapCommands::install(outside);
    struct Case {
        long setting;
        bool edit;
        const char* navigation;
    };
    for (const Case& c : {Case {0, false, "LFMN"}, Case {1, false, "none"}, Case {0, true, "none"}}) {
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.edit));
        // Emptied first, so "none" means this round gave it nothing.
        nav->setWaypoint(nullptr);
        setting("disableNav1useLeg", c.setting);
        map->setEditMode(c.edit);
        map->setWaypoint(waypoint("LFMN", 43.66, 7.21));
        EXPECT_EQ(identifierOf(nav->selectedWaypoint()), c.navigation);
        // The map takes the target in every row; the setting and edit mode hold back only the
        // instrument.
        EXPECT_EQ(identifierOf(map->selectedWaypoint()), "LFMN");
    }
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(NSString::stringWithUTF8String("disableNav1useLeg").get());
}

// Follows one data bar through showing, a target, clearing and hiding. The panel may be visible
// only while the bar is shown and a target is set.
TEST_F(MapCommandsTest, TheNavigationInfoPanelAndTheNextWaypointFollowTheTarget)
{
    std::vector<std::string> next;
    MapCommands::Outside outside;
    outside.nextWaypoint = [&next](NSDictionary* waypoint) { next.push_back(identifierOf(waypoint)); };
    MapCommands::install(outside);
    UIView* panel = dataBar->eetView();
    // Forces the hidden state first, so the toggle that follows is sure to show the bar.
    map->setDisplayNavInfo(false);
    map->toggle(nullptr);
    ASSERT_EQ(dataBar->superview(), parent.get());
    EXPECT_EQ(panel->superview(), nullptr) << "no target, no panel";

    map->setWaypoint(waypoint("LFMN", 43.66, 7.21));
    EXPECT_EQ(panel->superview(), dataBar.get());
    EXPECT_EQ(dataBar->superview(), parent.get());
    map->_clearAll();
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(dataBar->superview(), parent.get()) << "the bar itself stays";

    // A hidden bar stays hidden for a new target and brings the panel with it when shown.
    map->toggle(nullptr);
    map->setWaypoint(waypoint("LFKJ", 41.92, 8.8));
    EXPECT_EQ(dataBar->superview(), nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
    map->toggle(nullptr);
    // LFKJ was set while the bar was hidden, so the panel must appear now without the target being
    // set again.
    EXPECT_EQ(panel->superview(), dataBar.get());
    map->toggle(nullptr);
    EXPECT_EQ(panel->superview(), nullptr) << "hiding the bar takes the panel too";

    // One entry for each change of target, including "none" for the clearing. The toggles in
    // between add nothing.
    EXPECT_EQ(next, (std::vector<std::string> {"LFMN", "none", "LFKJ"}));
}

// The bar sits on whatever is lowest: the top edge of the profile when there is one, otherwise the
// bottom of the parent.
TEST_F(MapCommandsTest, TheShownDataBarStandsOnTheProfileUnderTheMap)
{
    ElevationCompositionView* profile = ElevationCompositionView::sharedView();
    // Starts at 904 and is 120 high, so it ends at 1024, flush with the bottom of the parent.
    profile->setFrame(CGRectMake(0, 904, 768, 120));
    const double height = dataBar->frame().size.height;
    // With the profile first and without it second, the bar also has to move back down once the
    // profile is gone.
    for (bool under : {true, false}) {
        SCOPED_TRACE(under ? "profile under the map" : "no profile");
        if (under)
            parent->addSubview(Ref<UIView>(profile));
        else
            profile->removeFromSuperview();
        // The bar is placed when it is shown, so it is marked hidden and toggled to have its frame
        // worked out anew.
        map->setDisplayNavInfo(false);
        map->toggle(nullptr);
        // A bar 40 points high would start at 864 above the profile and at 984 without it.
        EXPECT_EQ(dataBar->frame(), CGRectMake(0, (under ? 904 : 1024) - height, 768, height));
    }
    // Drops the shared profile, so the frame set here does not reach later tests.
    ElevationCompositionView::setSharedView(nullptr);
}

}  // namespace
