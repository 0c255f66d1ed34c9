/*
 * Takes a briefing from its parameter checks through the filling of its lists and the request to
 * the saved document, without touching real services or folders. BriefingTest fixes the clock,
 * redirects the storage paths to temporary folders and lends the briefing a waypoint loader, a
 * NOTAM store and FIR zones made up for the test; alerts are caught through the notification
 * centre. BriefingServiceTest adds a fake service whose answer is read from a file. There, start()
 * has to come before requestingBriefing(), because it creates the client the briefing borrows,
 * unless a test builds a client itself.
 */
#include "pelindor/briefing/BriefingReruduzi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pelindor/aerodata/AirspaceDatabaseTestSupport.h"
#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "pelindor/briefing/BriefingAirspaces.h"
#include "pelindor/briefing/NotamsDatabase.h"
#include "pelindor/flights/Route.h"
#include "pelindor/services/ServicesTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/testing/NotificationCounter.h"

namespace {

// Goes through BaseDate, so the result counts seconds as the clock, the documents and the NOTAM
// rows do and can be compared with them directly.
double utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    BaseDate date(0.0);
    date.setComponents(year, month, day, hour, minute, second);
    return date.seconds();
}

std::string field(const BaseObject* dictionary, const char* key)
{
    return textOf(BaseDictionary::stringForCStringKey(dynamic_cast<const BaseDictionary*>(dictionary), key, nullptr));
}

// The alerts shown, as "title|message".
class AlertRecorder : public BaseObject {
public:
    // Listens to the notification by which alerts are shown, so a test sees an alert without any
    // screen.
    AlertRecorder()
    {
        NotificationCenter::defaultCenter()->addObserver(this, baseString("_show_user_alert_notification"));
    }
    // The recorder is a member of the fixture, not an object the centre could keep alive, so it
    // must be unregistered before its storage goes away.
    ~AlertRecorder() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        // Title and message become one string, so a test can compare the whole list of alerts,
        // their number and order included, in one go.
        shown.push_back(field(data, "_user_alert_title") + "|" + field(data, "_user_alert_message"));
        return nullptr;
    }
    std::vector<std::string> shown;
};

// FIR zones of the test's own; the name of one is missing.
class TestAirspaces : public BriefingAirspaces {
public:
    // Ignores the polygon and returns the same zones for any area or corridor, so a test sets the
    // number of FIRs exactly, whatever the geometry. The condition is recorded so that the filter
    // the briefing asks for can be checked.
    BaseArray* zonesIntersectingPolygon(BasePolygon*, const char* condition) override
    {
        conditions.push_back(condition);
        auto* zones = new (0) BaseArray();
        for (const auto& [identifier, name] : firs) {
            auto* zone = new (0) BaseDictionary();
            zone->setObjectForCStringKey(baseString(identifier), "zone_identifier");
            // An empty name means that the zone has no "zone_name" key at all, which is not the
            // same as a name that is an empty string.
            if (!name.empty())
                zone->setObjectForCStringKey(baseString(name), "zone_name");
            zones->addObject(zone);
        }
        return zones;
    }
    // Knows only LIMM. A name returned for one of the other FIRs can therefore only come from the
    // names the briefing kept while filling its lists.
    BaseString* zoneNameForIdentifier(BaseString* identifier) override
    {
        return identifier->view() == "LIMM" ? baseString("Milano") : nullptr;
    }
    // Public and changeable: tests empty or replace this list to steer how many indicators a
    // briefing collects.
    std::vector<std::pair<std::string, std::string>> firs {{"LSAS", "Switzerland"}, {"LFMM", "Marseille"},
                                                           {"LIMM", ""}};
    std::vector<std::string> conditions;
};

// A point with the keys of a waypoint row, for building routes. It need not exist in the test's
// waypoint database.
BaseDictionary* waypoint(const char* identifier, int type, double latitude, double longitude)
{
    auto* point = new (0) BaseDictionary();
    point->setObjectForCStringKey(baseString(identifier), "waypoint_id");
    point->setObjectForCStringKey(new (0) BaseNumber(type), "waypoint_type");
    point->setObjectForCStringKey(new (0) BaseNumber(latitude), "waypoint_latitude");
    point->setObjectForCStringKey(new (0) BaseNumber(longitude), "waypoint_longitude");
    return point;
}

// The briefing on the fake services, with its documents, its NOTAM store and
// a waypoint database in folders of the test's own, at 2026-12-15 12:00 UTC.
class BriefingTest : public ServicesTest {
public:
    BriefingTest()
    {
        now_ = utc(2026, 12, 15, 12, 0);
        // The lambda captures nothing, so it can read only static data; this is why now_ is
        // static. A test that changes now_ moves the time for every later call.
        BaseDate::setClock([] { return now_; });
        // The old paths are retained before they are replaced, so that the destructor still has
        // valid strings to put back.
        previousBriefings_ = retainRef(StoragePaths::briefingsPath());
        previousWaypoints_ = retainRef(StoragePaths::waypointsPath());
        previousUserWaypoints_ = retainRef(StoragePaths::pathForKey(&kStoragePathKeyUserWaypoints));
        StoragePaths::setBriefingsPath(baseString(briefings.path()));
        StoragePaths::setWaypointsPath(baseString(places.path()));
        StoragePaths::setUserWaypointsPath(baseString(places.file("UserDatabase.sql")));
        {
            // The inner scope ends the database builder before the loader below is created. All
            // five places lie inside the square 5.5–8 E, 45.5–48 N used by the area test, so a
            // place missing from its result was dropped for its type or its identifier, never for
            // its position.
            TestWaypointDatabase world(places.file("world.db"));
            world.add(TestWaypoint {"LSGG", 1, 46.238, 6.109, false, "Geneva"})
                .add(TestWaypoint {"LFSB", 1, 47.59, 7.529, false, "Basel"})
                .add(TestWaypoint {"LSGC", 4, 47.084, 6.793, false, "Les Eplatures"})
                .add(TestWaypoint {"LSZX", 1, 46.5, 6.5})  // an empty name
                .add(TestWaypoint {"LS-1", 1, 46.5, 6.6, false, "Not an indicator"});
        }
        waypoints = adoptRef(new WaypointsLoader(nullptr));
        // The store lives in the same folder as the documents, which is why a listing of that
        // folder shows Notams.sql next to the briefing files.
        EXPECT_TRUE(notams->open(baseString(briefings.path())));
    }
    // The clock and the paths are shared by the whole process, so later tests would inherit them
    // if they were not put back. The body runs before the members are destroyed, so the paths have
    // left the temporary folders by the time those go.
    ~BriefingTest() override
    {
        BaseDate::setClock(nullptr);
        StoragePaths::setBriefingsPath(previousBriefings_.get());
        StoragePaths::setWaypointsPath(previousWaypoints_.get());
        StoragePaths::setUserWaypointsPath(previousUserWaypoints_.get());
    }

    // The briefing only borrows the store, the loader and the airspaces. They are members of the
    // fixture and so outlive a briefing held by a test body.
    BaseRef<BriefingReruduzi> newBriefing()
    {
        BaseRef<BriefingReruduzi> briefing = adoptRef(new BriefingReruduzi());
        briefing->setNotamsStore(notams.get());
        briefing->setWaypointsLoader(waypoints.get());
        briefing->setAirspaces(&airspaces);
        return briefing;
    }
    // Takes degrees as west, south, east, north and adds the corners with longitude first, as the
    // briefing expects its areas.
    static BaseRef<BasePolygon> square(double west, double south, double east, double north)
    {
        BaseRef<BasePolygon> polygon = adoptRef(new BasePolygon());
        polygon->addPoint(west, south);
        polygon->addPoint(east, south);
        polygon->addPoint(east, north);
        polygon->addPoint(west, north);
        polygon->close();
        return polygon;
    }
    // An empty list is allowed and gives a route without any leg, which one of the checks needs.
    BaseRef<Route> routeOf(std::initializer_list<BaseDictionary*> points)
    {
        BaseRef<Route> route = adoptRef(new Route(store.get()));
        for (BaseDictionary* point : points)
            route->waypoints()->addObject(point);
        return route;
    }
    // Up to n indicators "AAAA", "AAAB", … as alternates.
    static void addAlternates(BriefingReruduzi* briefing, int n)
    {
        for (int i = 0; i < n; ++i) {
            // The last two letters count in base 26: 0 gives AAAA, 25 AAAZ, 26 AABA and 97 AADT.
            // The codes must differ because the briefing counts each indicator once; they do so
            // for up to 676 of them.
            const char code[] = {'A', 'A', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
            briefing->alternates()->addObject(baseString(code));
        }
    }
    static std::vector<std::string> textsOf(const BaseArray* array)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < array->count(); ++i)
            texts.push_back(textOf(dynamic_cast<BaseString*>(array->objectAtIndex(i))));
        return texts;
    }
    std::string briefingFile(const char* name) const { return briefings.file(name); }
    BaseArray* storedNotams()
    {
        // Opens the file through a connection of its own, so the rows are what the store has
        // really written and not what it may still hold in memory.
        BaseRef<SQLWrapper> reader = adoptRef(new SQLWrapper(
            baseString(briefings.file(NotamsDatabase::kFileName)), 0x1 | SQLWrapper::kOpenAtConstruction, nullptr));
        auto* rows = new (0) BaseArray();
        // The order by identifier gives fixed row indexes: A1/26 comes before B1/26 whatever the
        // order of insertion.
        EXPECT_TRUE(reader->exec("SELECT * FROM notams ORDER BY notam_id", &rows));
        return rows;
    }

    static inline double now_ = 0;
    // Members are destroyed in reverse order, so the store and the loader declared below are
    // released before the folders that hold their files.
    TemporaryFolder briefings {"briefings"};
    TemporaryFolder places {"briefing-places"};
    BaseRef<NotamsDatabase> notams = adoptRef(new NotamsDatabase());
    BaseRef<WaypointsLoader> waypoints;
    TestAirspaces airspaces;
    AlertRecorder alerts;

private:
    BaseRef<BaseString> previousBriefings_;
    BaseRef<BaseString> previousWaypoints_;
    BaseRef<BaseString> previousUserWaypoints_;
};

// ---- checks -----------------------------------------------------------------------------

struct CheckCase {
    // One briefing to check. setUp also receives the fixture, for cases that need a route or a
    // change of the FIR zones.
    const char* name;
    std::function<void(BriefingTest*, BriefingReruduzi*)> setUp;
    const char* reason;  // null: accepted
};

// Many cases leave more than one condition unmet, and the expected reason shows which check comes
// first. "no start", for example, names no aerodrome either, yet the missing date is what gets
// reported.
TEST_F(BriefingTest, ChecksRefuseWithTheFirstReasonInOrder)
{
    // Dates relative to the fixed clock, in seconds, so the limits can be hit exactly.
    const auto at = [](double offset) { return new (0) BaseDate(now_ + offset); };
    const auto departure = [](BriefingTest*, BriefingReruduzi* b) { b->setDeparture(baseString("LSGG")); };
    const std::vector<CheckCase> cases = {
        {"defaults with a departure", departure, nullptr},
        {"no start", [&](BriefingTest*, BriefingReruduzi* b) { b->setPeriod(nullptr, at(10)); },
         "the start date is missing"},
        {"no end", [&](BriefingTest*, BriefingReruduzi* b) { b->setPeriod(at(10), nullptr); },
         "the end date is missing"},
        {"end before start", [&](BriefingTest*, BriefingReruduzi* b) { b->setPeriod(at(10), at(9)); },
         "the stat date is after the end date"},
        {"end equal to start",
         [&](BriefingTest* t, BriefingReruduzi* b) {
             // The departure is there only to satisfy the later check for at least one indicator;
             // without it this accepted period would still end in a refusal.
             departure(t, b);
             b->setPeriod(at(10), at(10));
         },
         nullptr},
        {"start 301 s ago", [&](BriefingTest*, BriefingReruduzi* b) { b->setPeriod(at(-301), at(100)); },
         "the requested start date is in the past"},
        {"start 300 s ago",
         [&](BriefingTest* t, BriefingReruduzi* b) {
             departure(t, b);
             // Exactly kStartTolerance in the past, which is still accepted, while the case above
             // with one second more is refused: the limit itself is allowed.
             b->setPeriod(at(-300), at(100));
         },
         nullptr},
        {"lower-case departure", [](BriefingTest*, BriefingReruduzi* b) { b->setDeparture(baseString("lsgg")); },
         "the departure aerodrome identifier is invalid"},
        {"five-letter departure", [](BriefingTest*, BriefingReruduzi* b) { b->setDeparture(baseString("LSGGX")); },
         "the departure aerodrome identifier is invalid"},
        {"empty departure, a destination",
         [](BriefingTest*, BriefingReruduzi* b) {
             // An empty indicator counts as not given rather than as invalid; the destination
             // alone then meets the need for one indicator.
             b->setDeparture(baseString(""));
             b->setDestination(baseString("LFSB"));
         },
         nullptr},
        {"bad destination", [](BriefingTest*, BriefingReruduzi* b) { b->setDestination(baseString("LF5B")); },
         "the destination aerodrome identifier is invalid"},
        {"bad alternate among good and empty ones",
         [](BriefingTest*, BriefingReruduzi* b) {
             // The first two entries are acceptable, as the next case shows, so the refusal is due
             // to "ls1" and the check has to look past the first entry.
             for (const char* a : {"LSGG", "", "ls1"})
                 b->alternates()->addObject(baseString(a));
         },
         "some alternate aerodrome identifiers are invalid"},
        {"good and empty alternates",
         [](BriefingTest*, BriefingReruduzi* b) {
             for (const char* a : {"LSGG", ""})
                 b->alternates()->addObject(baseString(a));
         },
         nullptr},
        {"bad FIR", [](BriefingTest*, BriefingReruduzi* b) { b->firs()->addObject(baseString("LSA")); },
         "some FIRs identifiers are invalid"},
        {"route mode without a route", [](BriefingTest*, BriefingReruduzi* b) { b->setMode(2); },
         "no route or area was selected"},
        {"route mode with an empty route",
         [](BriefingTest* t, BriefingReruduzi* b) {
             // The route is set before the mode because setMode fills the lists from the corridor
             // that exists at that moment.
             b->setRoute(t->routeOf({}).get(), 5);
             b->setMode(2);
         },
         "the selected route contains no leg"},
        {"route mode, 100 indicators",
         [](BriefingTest* t, BriefingReruduzi* b) {
             // The points are far from every aerodrome of the test database and their three-letter
             // names are no indicators, so only the FIRs and the alternates count: 2 + 98 = 100,
             // just the maximum.
             b->setRoute(t->routeOf({waypoint("WPT", 2, 60, 20), waypoint("WPU", 2, 60.1, 20)}).get(), 5);
             b->setMode(2);
             // The corridor crosses the two named FIRs.
             addAlternates(b, 98);
         },
         nullptr},
        {"route mode, 101 indicators",
         [](BriefingTest* t, BriefingReruduzi* b) {
             b->setRoute(t->routeOf({waypoint("WPT", 2, 60, 20), waypoint("WPU", 2, 60.1, 20)}).get(), 5);
             b->setMode(2);
             // One alternate more than above: 2 + 99 = 101, the first number that is refused.
             addAlternates(b, 99);
         },
         "the route is too long and/or crosses too many FIRs"},
        {"area mode without an area", [](BriefingTest*, BriefingReruduzi* b) { b->setMode(1); },
         "no route or area was selected"},
        {"area mode with nothing in it",
         [](BriefingTest* t, BriefingReruduzi* b) {
             // Without FIRs and with no aerodrome near, the area yields no indicator at all. It is
             // accepted all the same: the demand for at least one indicator is made in aerodrome
             // mode, as a later case shows.
             t->airspaces.firs.clear();
             b->setArea(square(20, 60, 21, 61).get());
             b->setMode(1);
         },
         nullptr},
        {"area mode, 101 indicators",
         [](BriefingTest* t, BriefingReruduzi* b) {
             t->airspaces.firs.clear();
             b->setArea(square(20, 60, 21, 61).get());
             b->setMode(1);
             // The FIRs are cleared, so these alternates alone make up the 101. The reason differs
             // from the one in route mode.
             addAlternates(b, 101);
         },
         "the requested briefing area is too big"},
        {"aerodrome mode with nothing", [](BriefingTest*, BriefingReruduzi*) {},
         "at least one aerodrome or FIR indicator must be specified"},
        {"no message type",
         [&](BriefingTest* t, BriefingReruduzi* b) {
             // The departure gets the briefing past the indicator check, so that only the message
             // types can be at fault.
             departure(t, b);
             b->setMessageTypes(false, false, false);
         },
         "at least one message type must be selected"},
        {"one message type",
         [&](BriefingTest* t, BriefingReruduzi* b) {
             departure(t, b);
             b->setMessageTypes(false, false, true);
         },
         nullptr},
    };
    for (const CheckCase& c : cases) {
        // Frees what each case left in the pool. It is declared before the briefing, so it also
        // outlives it.
        BaseAutoreleasePool casePool;
        // Some cases empty this list, and the zones must not depend on the case before.
        airspaces.firs = {{"LSAS", "Switzerland"}, {"LFMM", "Marseille"}, {"LIMM", ""}};
        BaseRef<BriefingReruduzi> briefing = newBriefing();
        c.setUp(this, briefing.get());
        // setMode can raise an alert of its own during the set-up; only what checkParameters shows
        // may be compared.
        alerts.shown.clear();
        EXPECT_EQ(briefing->checkParameters(), c.reason == nullptr) << c.name;
        const std::vector<std::string> expected =
            c.reason ? std::vector<std::string> {std::string("Check parameters|The briefing could not be requested "
                                                             "because ") +
                                                 c.reason + ". Please check your input parameters and try again."}
                     : std::vector<std::string> {};
        // An accepted briefing must show nothing, and a refused one exactly one alert, with the
        // first reason in its text.
        EXPECT_EQ(alerts.shown, expected) << c.name;
    }
}

// ---- modes, routes and names --------------------------------------------------------------

TEST_F(BriefingTest, ModesFillTheListsFromTheAreaAndEmptyThemAgain)
{
    BaseRef<BriefingReruduzi> briefing = newBriefing();
    // Typed by the user before the mode is chosen; choosing a mode starts from empty lists, so
    // this one has to vanish.
    briefing->firs()->addObject(baseString("EDMM"));
    briefing->setArea(square(5.5, 45.5, 8, 48).get());
    briefing->setMode(1);
    // The FIR without a name is dropped, so is the user's; the aerodrome of
    // another type and the non-indicator too. An empty name is a name.
    EXPECT_EQ(textsOf(briefing->firs()), (std::vector<std::string> {"LSAS", "LFMM"}));
    // Sorted because the test does not rely on the order in which the database returns the
    // aerodromes.
    std::vector<std::string> found = textsOf(briefing->foundAerodromes());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> {"LFSB", "LSGG", "LSZX"}));
    // One entry also means that the zones were asked for only once.
    EXPECT_EQ(airspaces.conditions, std::vector<std::string> {"zone_class=28"});
    // The test's airspaces know no name for LFMM when asked by identifier, so this one must have
    // been kept when the area was searched.
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LFMM"), true)), "Marseille");
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LSGG"), false)), "Geneva");
    // Not cached yet: asked of the databases.
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LIMM"), true)), "Milano");
    // The area search left LSGC out because of its type, but the lookup of a name finds it
    // nevertheless.
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LSGC"), false)), "Les Eplatures");
    EXPECT_EQ(briefing->nameForIdentifier(baseString("LSGCX"), false), nullptr);
    EXPECT_TRUE(alerts.shown.empty());

    briefing->firs()->addObject(baseString("LIMM"));
    // Aerodrome mode has no polygon to search, so the lists stay empty, and the FIR added by hand
    // a line earlier goes as well.
    briefing->setMode(0);
    EXPECT_EQ(briefing->firs()->count(), 0u);
    EXPECT_EQ(briefing->foundAerodromes()->count(), 0u);
}

// Without airspaces of the test's own the briefing reads the FIRs of the
// open airspace databases: a circle FIR counts by its curve, other classes
// and FIRs away from the area do not, and a user database's FIR is found.
TEST_F(BriefingTest, WithoutAirspacesOfItsOwnTheBriefingReadsTheOpenAirspaceDatabases)
{
    constexpr double kNauticalMile = 1852;
    TemporaryFolder folder {"pelindor-briefing-airspaces"};
    TemporaryFolder user {"pelindor-briefing-user"};
    // The paths are put back at the end of the body, not by a destructor. Checks in between should
    // stay EXPECTs, since a failing ASSERT would return before that and leave the paths changed
    // for later tests.
    BaseRef<BaseString> previousAirspaces = retainRef(StoragePaths::airspacesPath());
    BaseRef<BaseString> previousUser = retainRef(StoragePaths::pathForKey(&kStoragePathKeyUserAirspaces));
    StoragePaths::setAirspacesPath(baseString(folder.path()));
    StoragePaths::setUserAirspacesPath(baseString(user.file("UserDatabase.sql")));
    // The builder is a temporary, gone at the end of the statement and before the briefing looks
    // at the file. The circle's centre is half a degree west of the area, about 21 NM at this
    // latitude, so its 60 NM radius reaches well inside. REIMS FIR touches the area nowhere, and
    // GENEVA TMA lies inside it but is not of class 28.
    TestAirspaceDatabase(folder.file("alps.db"))
        // Its centre lies outside the area; only its circle reaches in.
        .add(TestZone("GENEVA FIR", {ZoneDrawingRecord::circle(5.0, 46.5, 60 * kNauticalMile)})
                 .withClass(28)
                 .withIdentifier("LSAG"))
        .add(TestZone("GENEVA TMA", squareOutline(6.0, 46.0, 6.5, 46.5)).withIdentifier("LSGT"))
        .add(TestZone("REIMS FIR", squareOutline(3.0, 48.5, 5.0, 50.0)).withClass(28).withIdentifier("LFEE"));
    TestAirspaceDatabase(user.file("UserDatabase.sql"))
        .add(TestZone("MY FIR", squareOutline(7.0, 47.0, 7.5, 47.5)).withClass(28).withIdentifier("LSAZ"));

    // Built by hand because newBriefing() would lend it the test's own airspaces; without them it
    // has to use its own loader.
    BaseRef<BriefingReruduzi> briefing = adoptRef(new BriefingReruduzi());
    briefing->setNotamsStore(notams.get());
    briefing->setWaypointsLoader(waypoints.get());
    briefing->setArea(square(5.5, 45.5, 8, 48).get());
    briefing->setMode(1);
    std::vector<std::string> firs = textsOf(briefing->firs());
    // The two FIRs come from different database files, so their order is not relied upon.
    std::sort(firs.begin(), firs.end());
    EXPECT_EQ(firs, (std::vector<std::string> {"LSAG", "LSAZ"}));
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LSAG"), true)), "GENEVA FIR");
    // Not among the area's FIRs: asked of the databases by identifier.
    EXPECT_EQ(textOf(briefing->nameForIdentifier(baseString("LFEE"), true)), "REIMS FIR");
    EXPECT_EQ(briefing->nameForIdentifier(baseString("EDMM"), true), nullptr);

    StoragePaths::setAirspacesPath(previousAirspaces.get());
    StoragePaths::setUserAirspacesPath(previousUser.get());
}

TEST_F(BriefingTest, TooManyIndicatorsRaiseTheAlertOfTheMode)
{
    airspaces.firs.clear();
    for (int i = 0; i < 101; ++i) {
        // The codes run from FIAA to FIDW and are all different, because repeated ones would count
        // once. Each gets a name, since a zone without one is dropped.
        const char code[] = {'F', 'I', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
        airspaces.firs.emplace_back(code, "FIR");
    }
    BaseRef<BriefingReruduzi> briefing = newBriefing();
    briefing->setArea(square(20, 60, 21, 61).get());
    briefing->setMode(1);
    // Choosing the mode again empties the FIRs of the area first, so the second alert comes from
    // the corridor's own 101.
    briefing->setRoute(routeOf({waypoint("WPT", 2, 60, 20), waypoint("WPU", 2, 60.1, 20)}).get(), 5);
    briefing->setMode(2);
    ASSERT_EQ(alerts.shown.size(), 2u);
    // Only the title, the text before the bar, is compared; the wording of the message stays free.
    EXPECT_EQ(alerts.shown[0].substr(0, alerts.shown[0].find('|')), "Reduce area");
    EXPECT_EQ(alerts.shown[1].substr(0, alerts.shown[1].find('|')), "Route too long");
    // The mode stays set; the checks refuse.
    EXPECT_EQ(briefing->mode(), 2);
    EXPECT_FALSE(briefing->checkParameters());
}

TEST_F(BriefingTest, TheRouteGivesDepartureAndDestination)
{
    BaseRef<BriefingReruduzi> briefing = newBriefing();
    // Typed in before the route arrives; a route with a single aerodrome has to clear it rather
    // than leave a destination the route does not have.
    briefing->setDestination(baseString("EDDM"));
    // One aerodrome: a departure and no destination.
    briefing->setRoute(routeOf({waypoint("VOR", 12, 46.0, 6.0), waypoint("LSGG", 1, 46.2, 6.1),
                                waypoint("lsgc", 4, 47.0, 6.8)})
                           .get(),
                       5);
    // LSGG is the only usable one: "VOR" has three letters and "lsgc" is in lower case, so neither
    // is a valid indicator.
    EXPECT_EQ(textOf(briefing->departure()), "LSGG");
    EXPECT_EQ(briefing->destination(), nullptr);
    // The first and the last aerodrome with an indicator.
    briefing->setRoute(routeOf({waypoint("LSGG", 1, 46.2, 6.1), waypoint("LSGC", 4, 47.0, 6.8),
                                waypoint("LFSB", 5, 47.6, 7.5), waypoint("REP", 8, 47.7, 7.6)})
                           .get(),
                       5);
    EXPECT_EQ(textOf(briefing->departure()), "LSGG");
    // The route ends at REP, but that is no indicator, so the search goes back to LFSB. LSGC in
    // between becomes neither departure nor destination.
    EXPECT_EQ(textOf(briefing->destination()), "LFSB");
    ASSERT_NE(briefing->corridor(), nullptr);
    // The middle waypoint, where the rectangles of the two legs meet.
    EXPECT_TRUE(briefing->corridor()->containsPoint(6.8, 47.0));
    // Taking the route away must take its corridor along, or a later search would use the area of
    // a route that is gone.
    briefing->setRoute(nullptr, 5);
    EXPECT_EQ(briefing->corridor(), nullptr);
}

// ---- the request ------------------------------------------------------------------------

class BriefingServiceTest : public BriefingTest {
protected:
    void start(const std::vector<std::string>& options = {})
    {
        // Writes an empty briefing only when the test has not prepared an answer, so a call to
        // answerWith before start() is kept.
        if (!std::filesystem::exists(answerFile()))
            answerWith(R"({"aerodromes": [], "FIR": []})");
        std::vector<std::string> all = {"--briefing-answer", answerFile()};
        all.insert(all.end(), options.begin(), options.end());
        fake = std::make_unique<FakeServices>(all);
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(fake->ok());
        // The address of the fake has to be in place before the client is created.
        useServices(*fake);
        client = newClient(0);
    }
    std::string answerFile() const { return places.file("answer.json"); }
    // May be called again after start(): tests replace the file between two requests and expect
    // the second request to get the new content.
    void answerWith(const std::string& json) { TemporaryDevice::writeFile(answerFile(), json); }
    // The client must exist by now, from start() or made by the test, as its pointer is handed
    // over here and only borrowed.
    BaseRef<BriefingReruduzi> requestingBriefing()
    {
        BaseRef<BriefingReruduzi> briefing = newBriefing();
        briefing->setServices(client.get());
        return briefing;
    }
    // The parameters of every "getPIBSMART" the fake received.
    std::vector<BaseRef<BaseDictionary>> requests() const { return fake->calls(BriefingReruduzi::kMethodName); }

    // Declared before the client, so the client is released first and never outlives the service
    // it talks to.
    std::unique_ptr<FakeServices> fake;
    BaseRef<OnlineServicesDiscovery> client;
};

// Turns each location record into one line, such as "Aerodrome LSGG #0 Departure" or "FIR LSAS". A
// sequence number or subtype is added only when its key is present, so a key sent needlessly, or
// one left out, changes the text. Without the list the result is empty and the comparison fails
// readably.
std::vector<std::string> recordTexts(const BaseDictionary* parameters)
{
    std::vector<std::string> records;
    auto* list = dynamic_cast<BaseArray*>(parameters->objectForCStringKey("LocationIndicators"));
    for (uint32_t i = 0; list && i < list->count(); ++i) {
        auto* record = dynamic_cast<BaseDictionary*>(list->objectAtIndex(i));
        std::string text = field(record, "Type") + " " + field(record, "ICAOCode");
        if (record->objectForCStringKey("SequenceNr"))
            text += " #" + field(record, "SequenceNr");
        if (record->objectForCStringKey("Subtype"))
            text += " " + field(record, "Subtype");
        records.push_back(text);
    }
    return records;
}

TEST_F(BriefingServiceTest, TheServiceReceivesFirsFirstThenTheAerodromesInOrder)
{
    answerWith(R"({"aerodromes": [], "FIR": []})");
    start();
    BaseRef<BriefingReruduzi> briefing = requestingBriefing();
    briefing->setPeriod(new (0) BaseDate(now_ + 600), new (0) BaseDate(now_ + 7200));
    briefing->setDeparture(baseString("LSGG"));
    briefing->setDestination(baseString("LFSB"));
    // LSGG repeats the departure, LSZH comes twice, and the last two are invalid and empty, so
    // LSZH is sent once and as number 2. The FIRs below repeat LSAS for the same reason.
    for (const char* alternate : {"LSGG", "LSZH", "LSZH", "bad!", ""})
        briefing->alternates()->addObject(baseString(alternate));
    for (const char* fir : {"LSAS", "LFFF", "LSAS"})
        briefing->firs()->addObject(baseString(fir));
    // One flag differs from the others, so a value that ends up under the wrong key can be
    // noticed.
    briefing->setMessageTypes(true, false, true);
    ASSERT_TRUE(briefing->requestSmartBriefing());

    const std::vector<BaseRef<BaseDictionary>> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    BaseDictionary* parameters = FakeServices::parameters(sent[0].get());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(recordTexts(parameters),
              (std::vector<std::string> {"FIR LSAS", "FIR LFFF", "Aerodrome LSGG #0 Departure",
                                         "Aerodrome LFSB #1 Destination", "Aerodrome LSZH #2 Alternate"}));
    EXPECT_EQ(parameters->doubleForCStringKey("PeriodBegin", 0), now_ + 600);
    EXPECT_EQ(parameters->doubleForCStringKey("PeriodEnd", 0), now_ + 7200);
    auto* types = dynamic_cast<BaseDictionary*>(parameters->objectForCStringKey("MessageType"));
    ASSERT_NE(types, nullptr);
    // Tells a missing key from false; a flag that was simply not sent would otherwise look like
    // one switched off.
    const auto flag = [&](const char* key) {
        auto* value = dynamic_cast<BaseNumber*>(types->objectForCStringKey(key));
        return value ? std::string(value->boolValue() ? "true" : "false") : std::string("missing");
    };
    EXPECT_EQ(flag("RequestNotam"), "true");
    EXPECT_EQ(flag("RequestAshtam"), "false");
    EXPECT_EQ(flag("RequestSnowtam"), "true");
    ASSERT_NE(briefing->requestDate(), nullptr);
    // The moment of the request, not the start of the period, which was put 600 s later to tell
    // them apart.
    EXPECT_EQ(briefing->requestDate()->seconds(), now_);
    ASSERT_NE(briefing->answer(), nullptr);
    EXPECT_NE(briefing->answer()->objectForCStringKey("FIR"), nullptr);
}

TEST_F(BriefingServiceTest, SequenceNumbersCountOnlyTheAerodromesSent)
{
    start();
    BaseRef<BriefingReruduzi> briefing = requestingBriefing();
    // checkParameters would refuse this lower-case departure, but the request does not repeat that
    // check: it leaves the indicator out and still goes ahead. The destination therefore gets
    // number 0, with no gap, and the found aerodrome follows as 1 without a subtype.
    briefing->setDeparture(baseString("lsgg"));
    briefing->setDestination(baseString("LFSB"));
    briefing->foundAerodromes()->addObject(baseString("LSGC"));
    ASSERT_TRUE(briefing->requestSmartBriefing());
    const std::vector<BaseRef<BaseDictionary>> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(recordTexts(FakeServices::parameters(sent[0].get())),
              (std::vector<std::string> {"Aerodrome LFSB #0 Destination", "Aerodrome LSGC #1"}));
}

TEST_F(BriefingServiceTest, AnAnswerThatIsNoBriefingKeepsThePreviousOne)
{
    answerWith(R"({"aerodromes": [{"ICAOCode": "LSGG", "messages": []}]})");
    start();
    BaseRef<BriefingReruduzi> briefing = requestingBriefing();
    briefing->setDeparture(baseString("LSGG"));
    ASSERT_TRUE(briefing->requestSmartBriefing());
    // Kept as a pointer, so the comparisons below prove that the very same object stays in place,
    // not just an equal one.
    BaseDictionary* first = briefing->answer();
    ASSERT_NE(first, nullptr);

    now_ += 60;
    // Valid JSON, but an array. Only a dictionary counts as a briefing, and so the null below is
    // turned down as well.
    answerWith("[1, 2]");
    EXPECT_FALSE(briefing->requestSmartBriefing());
    EXPECT_EQ(briefing->answer(), first);
    // The request date moved all the same.
    EXPECT_EQ(briefing->requestDate()->seconds(), now_);
    answerWith("null");
    EXPECT_FALSE(briefing->requestSmartBriefing());
    EXPECT_EQ(briefing->answer(), first);
}

TEST_F(BriefingServiceTest, WithoutTheServiceNothingIsSent)
{
    // start() is not called, so no fake is running; the client is pointed at a port where no
    // service is expected to answer.
    useHost("localhost:1");
    client = newClient(0);
    BaseRef<BriefingReruduzi> briefing = requestingBriefing();
    briefing->setDeparture(baseString("LSGG"));
    EXPECT_FALSE(briefing->requestSmartBriefing());
    EXPECT_EQ(briefing->answer(), nullptr);
    // The failed request did set the request date, so it is the missing answer that stops the
    // saving. The next line looks for the name that date would have given the file.
    EXPECT_FALSE(briefing->saveBriefing());
    EXPECT_FALSE(std::filesystem::exists(briefings.file("2026-12-15_12-00-00.plbr")));
}

// ---- the document -----------------------------------------------------------------------

constexpr const char* kAnswer = R"({
  "aerodromes": [{"ICAOCode": "LSGG", "messages": [
    {"type": "NOTAM", "latitude": "46:14.00N", "longitude": "006:06.50E", "longID": "A1/26",
     "itemB": "15-Dec-2026 11:00 UTC", "itemC": "PERM", "itemE": "TWY B CLSD", "radius": 5},
    {"type": "SNOWTAM", "latitude": "46:14.00N", "longitude": "006:06.50E", "longID": "S1/26"},
    {"type": "NOTAM", "latitude": "46:14.00N", "longitude": "6 06.50E", "longID": "A2/26",
     "itemB": "15-Dec-2026 11:00 UTC", "itemC": "PERM"}
  ]}],
  "FIR": [{"ICAOCode": "LSAS", "messages": [
    {"type": "NOTAM", "latitude": "47:00.00N", "longitude": "008:00.00E", "longID": "B1/26",
     "itemD": ["10:00 - 12:00 on [16 , 18-19 , Dec 2026]"], "itemE": "GLIDING", "radius": 10}
  ]}]
})";

TEST_F(BriefingServiceTest, ASavedBriefingIsADocumentAndItsNotamsAreStored)
{
    answerWith(kAnswer);
    start();
    // Created before anything happens to the briefing, so it would also count a notification
    // posted too early.
    NotificationCounter listChanges(baseString(BriefingReruduzi::kListDidChangeNotification));
    BaseRef<BriefingReruduzi> briefing = requestingBriefing();
    EXPECT_FALSE(briefing->saveBriefing());  // no request yet
    briefing->setPeriod(new (0) BaseDate(now_), new (0) BaseDate(now_ + 3600));
    // The mode is not chosen here, so no search runs and the found aerodromes hold just the one
    // added on the next line.
    briefing->setRoute(routeOf({waypoint("LSGG", 1, 46.238, 6.109), waypoint("LFSB", 1, 47.59, 7.529)}).get(), 5);
    briefing->foundAerodromes()->addObject(baseString("LSGC"));
    ASSERT_TRUE(briefing->requestSmartBriefing());
    // Receiving an answer changes nothing in the folder yet; the list is announced as changed only
    // once the document is saved.
    EXPECT_EQ(listChanges.count, 0);
    ASSERT_TRUE(briefing->saveBriefing());
    EXPECT_EQ(listChanges.count, 1);
    // The name is the request date in UTC, with dashes in the time where colons would stand:
    // 12:00:00 on the fixed day becomes 12-00-00.
    const std::string path = briefingFile("2026-12-15_12-00-00.plbr");
    ASSERT_TRUE(std::filesystem::exists(path));

    // The NOTAMs, under the file name: the SNOWTAM and the unreadable
    // position are not stored.
    BaseArray* rows = storedNotams();
    // Four messages come in and two rows remain. This is an ASSERT because the rows are read by
    // index below.
    ASSERT_EQ(rows->count(), 2u);
    EXPECT_EQ(field(rows->objectAtIndex(0), "notam_id"), "A1/26");
    EXPECT_EQ(field(rows->objectAtIndex(0), "briefing_id"), "2026-12-15_12-00-00.plbr");
    // The end of A1/26 is "PERM", which names no date, so the row gets the far future and the
    // NOTAM never expires.
    EXPECT_EQ(std::strtod(field(rows->objectAtIndex(0), "end_period").c_str(), nullptr),
              BaseDate::kDistantFutureSeconds);
    EXPECT_EQ(field(rows->objectAtIndex(1), "notam_id"), "B1/26");
    // B1/26 has no items B and C, only a schedule for the 16th and the 18th to 19th, 10:00 to
    // 12:00. Its row runs from the first start, the 16th at 10:00, to the last end, the 19th at
    // 12:00; the free day between is not visible in these two values.
    EXPECT_EQ(std::strtod(field(rows->objectAtIndex(1), "begin_period").c_str(), nullptr),
              utc(2026, 12, 16, 10, 0));
    EXPECT_EQ(std::strtod(field(rows->objectAtIndex(1), "end_period").c_str(), nullptr), utc(2026, 12, 19, 12, 0));

    // Read back.
    BaseRef<BriefingReruduzi> stored = newBriefing();
    stored->setPath(baseString(path));
    ASSERT_TRUE(stored->load());
    ASSERT_NE(stored->answer(), nullptr);
    // Compares the contents, as the two answers are different objects.
    EXPECT_TRUE(stored->answer()->isEqual(briefing->answer()));
    EXPECT_EQ(stored->requestDate()->seconds(), now_);
    EXPECT_EQ(stored->startDate()->seconds(), now_);
    EXPECT_EQ(stored->endDate()->seconds(), now_ + 3600);
    EXPECT_EQ(textsOf(stored->foundAerodromes()), std::vector<std::string> {"LSGC"});
    EXPECT_EQ(textOf(stored->title()), "Route briefing");
    EXPECT_EQ(textOf(stored->descriptionText()),
              "Route briefing\nValid from 2026-12-15 12:00 UTC\nto 2026-12-15 13:00 UTC");
    EXPECT_EQ(textOf(stored->requestDateText()), "Requested on 2026-12-15 12:00 UTC");

    // Saved again under the same request date: the same file, and the store
    // keeps the NOTAMs of the first copy.
    answerWith(R"({"aerodromes": [{"ICAOCode": "LSGG", "messages": [
      {"type": "NOTAM", "latitude": "46:14.00N", "longitude": "006:06.50E", "longID": "Z9/26",
       "itemB": "15-Dec-2026 11:00 UTC", "itemC": "PERM"}]}]})");
    // The clock has not moved, so the new request has the same date and the document is written
    // over the old one.
    ASSERT_TRUE(briefing->requestSmartBriefing());
    ASSERT_TRUE(briefing->saveBriefing());
    EXPECT_EQ(storedNotams()->count(), 2u);
    // Lists the whole folder, so a second document or a leftover temporary file would be noticed
    // too.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(briefings.path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> {"2026-12-15_12-00-00.plbr", "Notams.sql"}));
}

TEST_F(BriefingTest, TitlesOfStoredDocuments)
{
    // The cases fix the order of precedence: a route wins over an area, an area over aerodromes,
    // and an empty aerodrome list leaves the plain title. The flags may be stored as text or as a
    // number, and "0" counts as not set.
    const struct {
        const char* json;
        const char* title;
    } cases[] = {
        {R"({"has_route": "1", "has_area": "1", "aerodromes": ["LSGG"]})", "Route briefing"},
        {R"({"has_area": 1, "aerodromes": ["LSGG"]})", "Area briefing"},
        {R"({"has_route": "0", "aerodromes": ["LSGG"]})", "Aerodrome briefing"},
        {R"({"aerodromes": []})", "Briefing"},
    };
    for (const auto& c : cases) {
        // Every case overwrites the same file, and a new briefing reads it, so nothing carries
        // over from the case before.
        const std::string path = briefingFile("stored.plbr");
        TemporaryDevice::writeFile(path, c.json);
        BaseRef<BriefingReruduzi> stored = newBriefing();
        stored->setPath(baseString(path));
        ASSERT_TRUE(stored->load()) << c.json;
        EXPECT_EQ(textOf(stored->title()), c.title) << c.json;
        // No dates stored: they read as 1970.
        EXPECT_EQ(textOf(stored->requestDateText()), "Requested on 1970-01-01 00:00 UTC");
    }
    // A briefing never requested has no date at all and says so, unlike a loaded document whose
    // date is missing.
    EXPECT_EQ(textOf(newBriefing()->requestDateText()), "Unknown request date");
}

}  // namespace
