/*
 * Drives one card through its public calls and its list, then reads back the cells, the owner's
 * records and the twilight text. The fixture gives each test a fresh card with an owner that only
 * records, a queue that holds the twilight work until told to run it, and a document command that
 * notes the paths. A test sets up what the pick will read (edit code, height unit, charts,
 * database rows), then calls updateWithWaypoint, and only then reads rows. Twilight takes two more
 * steps: run the held computation, then drain the main queue. The last two thirds go beyond plain
 * waypoint records to charts on disk, an outside astronomy library, a rendered picture and a real
 * database.
 */
#include "app/map/WaypointOverlayController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/map/ApproachChartsManager.h"
#include "app/map/MapManager.h"
#include "app/map/MapHitTestSupport.h"
#include "app/testing/OwnServicesContext.h"
#include "app/map/MapManagerTestSupport.h"
#include "app/map/WaypointOverlay.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIDriver.h"
#include "pelindor/aerodata/BaseTimeZone.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseString.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the map: it performs no action and keeps what the card passes. Senders and charts
// are plain pointers, good for comparing identity while the card lives, while the closest waypoint
// is held by a Ref.
class RecordingOwner : public WaypointOverlayOwner {
public:
    void setClosestWaypoint(Ref<NSDictionary> waypoint) override { closest = std::move(waypoint); }
    void waypointAction(NSObject* sender) override { senders.push_back(sender); }
    void displaySpecificApproachChart(CalibratedChart* chart) override { charts.push_back(chart); }
    bool useMagneticNorth() const override { return false; }

    Ref<NSDictionary> closest;
    std::vector<NSObject*> senders;
    std::vector<CalibratedChart*> charts;
};

Ref<NSMutableDictionary> waypoint(const std::string& identifier, long long type, double latitude, double longitude)
{
    return waypointRecord(identifier, type, latitude, longitude);
}

// Finds a label by its tag in the cell's content view. A missing label, a view of another kind and
// a label without text all give "", so expecting "" does not prove that the label exists.
std::string text(UITableViewCell* cell, long tag)
{
    auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag));
    return label && label->text() ? label->text()->text() : std::string();
}

// For rows that use the cell's standard text label, such as edit actions, charts and documents;
// the frequency, runway, NOTAM and airspace rows carry tagged labels and are read with text().
std::string rowText(UITableViewCell* cell)
{
    return cell->textLabel()->text() ? cell->textLabel()->text()->text() : std::string();
}

// Runs the main loop until it reports nothing more to do, so work queued by the work being run is
// carried out as well.
void drainMainQueue()
{
    while (NSRunLoop::mainRunLoop()->runOnce()) {
    }
}

class WaypointOverlayControllerTest : public ::testing::Test {
protected:
    WaypointOverlayControllerTest()
    {
        // Replaces the command that opens documents, so that selecting a document row leaves a
        // path to check. The card keeps a reference to this same context.
        services.context.commands.displayDocument = [this](const std::string& path, std::vector<std::string> others) {
            shownDocuments.push_back(path);
            shownLists.push_back(std::move(others));
        };
        // Passing the held queue keeps the twilight off the global queue: nothing is computed
        // until a test asks for it, which makes the order of completion a choice of the test.
        card = makeRef<WaypointOverlayController>(services.context, &queue);
        card->setOwner(&owner);
    }
    ~WaypointOverlayControllerTest() override
    {
        // The main loop is shared by the whole process. Results still waiting must run here, while
        // the card and the other members exist, and not in the middle of a later test.
        drainMainQueue();
        harness.leave();
    }

    // The card's row as the list shows it (the list made tall enough for every row).
    UITableViewCell* cellAt(long section, long row)
    {
        UITableView* list = card->overlayTableview();
        list->setFrame(CGRectMake(0, 0, 276, 4000));
        // The rows must be laid out at the new height before a cell is asked for, since a table
        // hands out cells only for rows it currently shows.
        list->layoutIfNeeded();
        // The pointer comes from a temporary Ref, so only the list keeps the cell alive. Read it
        // before the next pick rebuilds the rows.
        return list->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section).get());
    }
    long rows(long section) { return card->overlayTableview()->numberOfRowsInSection(section); }

    ScreenHarness harness;
    Ref<SensorsManager> sensors = makeRef<SensorsManager>();
    OwnServicesContext services {*sensors};
    HeldQueue queue;
    RecordingOwner owner;
    // Declared after the context, queue and owner and therefore destroyed before them. The card
    // holds only a reference or plain pointers to these, so the order of the members matters.
    Ref<WaypointOverlayController> card;
    std::vector<std::string> shownDocuments;
    std::vector<std::vector<std::string>> shownLists;
};

}  // namespace

TEST_F(WaypointOverlayControllerTest, SectionsAndHeaderFollowTheActionCode)
{
    struct Case {
        int code;
        long editRows;
        const char* header;
        bool disclosure;
    };
    // The codes are sums of the header's bits: 3 is 1 + 2, 5 is 1 + 4, 7 is 1 + 2 + 4. The
    // temporary bit brings all three rows even at 5, where the in-route bit is clear.
    const Case cases[] = {
        {0, 0, "Press to select waypoint", true},
        {1, 1, "Edit route", false},
        {3, 2, "Edit route", false},
        {5, 3, "Edit route", false},
        {7, 3, "Edit route", false},
    };
    const std::vector<std::string> editTexts = {"Add to route", "Remove from route", "Add to database"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The code goes in before the pick, so that the rows and the header are built for it.
        card->setEditMode(c.code);
        card->updateWithWaypoint(waypoint("LFBO", 1, 43.635, 1.368));
        UITableView* list = card->overlayTableview();
        // Sections without rows still count. That keeps the Section values usable as section
        // indexes whatever the waypoint has to show.
        ASSERT_EQ(list->numberOfSections(), 7);
        EXPECT_EQ(rows(WaypointOverlayController::kSummary), 1);
        EXPECT_EQ(rows(WaypointOverlayController::kEdit), c.editRows);
        EXPECT_EQ(list->headerTitleForSection(0), c.header);
        EXPECT_EQ(list->headerTitleForSection(1), "");
        EXPECT_EQ(cellAt(0, 0)->accessoryType() == UITableViewCellAccessoryDisclosureIndicator, c.disclosure);
        // The rows shown are always the first ones of the same three texts, so a row number means
        // the same action at each of these codes.
        for (long row = 0; row < c.editRows; ++row) {
            EXPECT_EQ(rowText(cellAt(1, row)), editTexts[static_cast<std::size_t>(row)]);
            EXPECT_NE(cellAt(1, row)->imageView()->image(), nullptr) << editTexts[static_cast<std::size_t>(row)];
        }
    }
}

TEST_F(WaypointOverlayControllerTest, ANavaidShowsItsOwnFrequencyAndAReportingPointDoesNot)
{
    // The frequency sits in the waypoint's own record here, not in a database row. The card titles
    // it with the identifier, not the name, and pads 117.7 to three decimals.
    Ref<NSMutableDictionary> vor = waypoint("TOU", 11, 43.68, 1.31);
    vor->setObject(NSNumber::numberWithDouble(117.7), nsString("waypoint_frequency"));
    vor->setObject(nsString("TOULOUSE"), nsString("waypoint_name"));
    card->updateWithWaypoint(vor);
    ASSERT_EQ(rows(WaypointOverlayController::kFrequencies), 1);
    EXPECT_EQ(rows(WaypointOverlayController::kRunways), 0);
    UITableViewCell* frequency = cellAt(WaypointOverlayController::kFrequencies, 0);
    EXPECT_EQ(text(frequency, 1), "TOU");
    EXPECT_EQ(text(frequency, 2), "117.700");

    // The same frequency key is set on a waypoint of type 2, so the empty section comes from the
    // type and not from a missing value.
    Ref<NSMutableDictionary> point = waypoint("NE", 2, 43.7, 1.4);
    point->setObject(NSNumber::numberWithDouble(118.1), nsString("waypoint_frequency"));
    card->updateWithWaypoint(point);
    EXPECT_EQ(rows(WaypointOverlayController::kFrequencies), 0) << "the database's frequencies only";
    EXPECT_EQ(rows(WaypointOverlayController::kRunways), 0);
}

TEST_F(WaypointOverlayControllerTest, TheSummaryNamesTheWaypointInTheUsersHeightUnit)
{
    // Unit 1 shows metres and 0 feet. For type 12 the kind replaces the height in the brackets,
    // although the record has an elevation like the others.
    struct Case {
        long long type;
        int heightUnit;
        const char* ident;
    };
    // 1000 ft: 304.8 m, cut to 304.
    const Case cases[] = {{3, 1, "MYWP (304 m)"}, {3, 0, "MYWP (1000 ft)"}, {2, 1, "MYWP (304 m)"}, {12, 1, "MYWP (VOR)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident);
        // The unit is read from the process-wide defaults, so each case writes its own before the
        // pick.
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(c.heightUnit), nsString("heightUnit"));
        Ref<NSMutableDictionary> w = waypoint("MYWP", c.type, 43.6, 1.4);
        w->setObject(NSNumber::numberWithDouble(1000), nsString("waypoint_elevation"));
        w->setObject(nsString("Home strip"), nsString("waypoint_name"));
        card->updateWithWaypoint(w);
        // The summary is searched as a text dump of its views. The quotes around the identifier
        // make the match cover a label's whole text; the bearing is matched by its prefix only, as
        // its figures depend on the aircraft's position.
        const std::string tree = UIDriver::viewTree(cellAt(0, 0));
        EXPECT_NE(tree.find(std::string("\"") + c.ident + "\""), std::string::npos) << tree;
        EXPECT_NE(tree.find("\"Home strip\""), std::string::npos) << tree;
        EXPECT_NE(tree.find("BRG "), std::string::npos) << tree;
    }
}

TEST_F(WaypointOverlayControllerTest, AirspaceClassTexts)
{
    // The named codes form two runs, 1 to 8 and 16 to 28. The empty cases are the values just
    // outside them: 0 and 9 around the first, 15 and 29 around the second, with -1 for negative
    // input.
    const std::pair<int, const char*> cases[] = {
        {1, "A"},    {2, "B"},   {3, "C"},   {4, "D"},   {5, "E"},   {6, "F"},    {7, "G"},   {8, "!"},
        {16, "DGR"}, {17, "R"},  {18, "P"},  {19, "GP"}, {20, "CTR"}, {21, "TMZ"}, {22, "WW"}, {23, "TSA"},
        {24, "TRA"}, {25, "MIL"}, {26, "REC"}, {27, "NR"}, {28, "FIR"}, {0, ""},    {9, ""},    {15, ""},
        {29, ""},    {-1, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(WaypointOverlayController::classNameFromClass(code), name) << code;
}

TEST_F(WaypointOverlayControllerTest, NotamsAndAirspacesAreListedAlone)
{
    Ref<NSMutableDictionary> notam = NSMutableDictionary::dictionaryWithCapacity(3);
    notam->setObject(nsString("LFBO"), nsString("location_indicator"));
    char perm[128];
    // The periods are JSON text, a list of [start, end] pairs in seconds. One pair reaching from
    // the distant past to the distant future is what the card words as PERM, and the newline that
    // closes the period stays in the label.
    std::snprintf(perm, sizeof perm, "[[%.1f, %.1f]]", BaseDate::kDistantPastSeconds, BaseDate::kDistantFutureSeconds);
    notam->setObject(nsString(perm), nsString("detailed_periods"));
    notam->setObject(nsString("RWY 14L CLSD"), nsString("raw_notam"));
    Ref<NSMutableArray> notams = NSMutableArray::arrayWithCapacity(1);
    notams->addObject(notam);
    // The pick has no identifier or position at all: the "notams" key alone turns the card into a
    // one-section list.
    Ref<NSMutableDictionary> pick = NSMutableDictionary::dictionaryWithCapacity(1);
    pick->setObject(notams, nsString("notams"));
    card->updateWithWaypoint(pick);
    UITableView* list = card->overlayTableview();
    ASSERT_EQ(list->numberOfSections(), 1);
    EXPECT_EQ(list->headerTitleForSection(0), "NOTAM");
    UITableViewCell* row = cellAt(0, 0);
    EXPECT_EQ(text(row, 1), "LFBO");
    EXPECT_EQ(text(row, 2), "PERM\n");
    EXPECT_EQ(text(row, 3), "RWY 14L CLSD");
    EXPECT_DOUBLE_EQ(list->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0).get()).size.height, 160);
    // Row 0 of section 0 is also where a waypoint's summary sits, and the edit code is still 0, at
    // which the summary would call the owner. The card must tell a list from a waypoint before it
    // acts on a selection.
    UIDriver::selectRow(list, 0, 0);
    EXPECT_TRUE(owner.senders.empty()) << "a NOTAM row does nothing";

    Ref<NSMutableDictionary> zone = NSMutableDictionary::dictionaryWithCapacity(4);
    zone->setObject(nsString("TOULOUSE CTR"), nsString("zone_name"));
    zone->setObject(NSNumber::numberWithLongLong(20), nsString("zone_class"));
    zone->setObject(nsString("SFC"), nsString("zone_lower"));
    zone->setObject(nsString("2500 ft"), nsString("zone_upper"));
    Ref<NSMutableArray> zones = NSMutableArray::arrayWithCapacity(2);
    zones->addObject(zone);
    // The same dictionary goes in twice and must give two rows; equal entries are not merged. The
    // second row is the one read below.
    zones->addObject(zone);
    pick = NSMutableDictionary::dictionaryWithCapacity(1);
    pick->setObject(zones, nsString("zones"));
    card->updateWithWaypoint(pick);
    EXPECT_EQ(list->numberOfSections(), 1);
    EXPECT_EQ(rows(0), 2);
    EXPECT_EQ(list->headerTitleForSection(0), "") << "no header over airspaces";
    row = cellAt(0, 1);
    EXPECT_EQ(text(row, 1), "TOULOUSE CTR");
    EXPECT_EQ(text(row, 2), "CTR");
    EXPECT_EQ(text(row, 3), "SFC");
    EXPECT_EQ(text(row, 4), "2500 ft");
    EXPECT_FALSE(card->theNotams()) << "each pick starts afresh";
}

TEST_F(WaypointOverlayControllerTest, TheSummaryRowPicksOutsideEditModeAndTheEditRowsSetTheirCode)
{
    // The view needs a parent first, otherwise its missing superview after the selection would
    // prove nothing.
    harness.window()->addSubview(Ref<UIView>(card->view()));
    card->updateWithWaypoint(waypoint("LFBO", 1, 43.635, 1.368));
    UIDriver::selectRow(card->overlayTableview(), 0, 0);
    ASSERT_EQ(owner.senders.size(), 1u);
    // The sender is the card itself, not the row or the list, so the owner can read the action
    // from the card's edit mode.
    EXPECT_EQ(owner.senders[0], card.get());
    ASSERT_TRUE(owner.closest);
    EXPECT_EQ(textOf(dynamic_cast<NSString*>(owner.closest->objectForKey(nsString("waypoint_id").get()).get())), "LFBO");
    EXPECT_FALSE(card->view()->superview()) << "the phone's card leaves the screen";

    const std::pair<long, int> rowsAndCodes[] = {{0, 1}, {1, 2}, {2, 4}};
    for (const auto& [row, code] : rowsAndCodes) {
        // Set again in each round because selecting an edit row overwrites the mode with that
        // row's single code: 1, 2 or 4. At 7 all three rows exist.
        card->setEditMode(7);
        card->updateWithWaypoint(waypoint("LFBO", 1, 43.635, 1.368));
        UIDriver::selectRow(card->overlayTableview(), 0, 0);
        // One call is left from the summary selection above, plus one for each earlier round. At
        // row 2 that makes 3 calls before the edit row is selected and 4 after.
        EXPECT_EQ(owner.senders.size(), 1u + static_cast<std::size_t>(row)) << "the summary only picks at code 0";
        UIDriver::selectRow(card->overlayTableview(), 1, row);
        EXPECT_EQ(card->editMode(), code);
        EXPECT_EQ(owner.senders.size(), 2u + static_cast<std::size_t>(row));
    }
}

TEST_F(WaypointOverlayControllerTest, ChartsAreNamedByTheirTagOrPositionAndGoOnTheMap)
{
    RecordingTileServices tiles;
    TemporaryFolder root {"card-charts"};
    const ApproachChartsManager::Folders folders {root.path() + "/vfr", root.path() + "/ifr", root.path() + "/user"};
    // Builds a chart description whose tag key is left out when the tag is empty, which is how a
    // chart gets its numbered name.
    const auto chart = [](double radius, const std::string& tag) {
        return "<plist version=\"1.0\"><dict><key>calibrated_app_chart</key><string>c.png</string>"
               "<key>start_longitude</key><real>1.2</real><key>start_latitude</key><real>43.5</real>"
               "<key>end_longitude</key><real>1.5</real><key>end_latitude</key><real>43.8</real>"
               "<key>max_radius</key><real>" + std::to_string(radius) + "</real><key>chart_scale</key><integer>" +
               std::to_string(int(radius) * 1000) + "</integer>" +
               (tag.empty() ? std::string() : "<key>tag</key><string>" + tag + "</string>") + "</dict></plist>";
    };
    for (const auto& [file, radius, tag] : {std::tuple{"/vfr/LFBO/a.cac", 2.0, ""}, std::tuple{"/vfr/LFBO/b.cac", 4.0, ""},
                                            std::tuple{"/ifr/LFBO/i.cac", 3.0, "ILS 14R"}}) {
        fs::create_directories(fs::path(root.path() + file).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the manager reads it.
        std::ofstream(root.path() + file) << chart(radius, tag);
    }
    fs::create_directories(folders.user + "/LFBO");
    std::ofstream(folders.user + "/LFBO/LFBO.pdf") << "%PDF-1.4";
    MapManager map {{root.path() + "/map", root.path() + "/addon_maps", root.path() + "/MapPackages"}};
    ApproachChartsManager charts(map, folders, {[] { return Ref<NSMutableDictionary>(); },
                                                [](const std::string&) { return Ref<NSMutableDictionary>(); }});
    // The card reaches the charts through this shared pointer, which now refers to a local object.
    // It has to be set before the pick and cleared before the manager goes out of scope.
    ApproachChartsManager::setSharedManager(&charts);

    card->updateWithWaypoint(waypoint("LFBO", 1, 43.635, 1.368));
    ASSERT_EQ(rows(WaypointOverlayController::kVisualCharts), 2);
    // Neither visual chart has a tag, so both are numbered from 1 by their row. Which file comes
    // first is not checked here.
    EXPECT_EQ(rowText(cellAt(WaypointOverlayController::kVisualCharts, 0)), "Approach chart 1");
    EXPECT_EQ(rowText(cellAt(WaypointOverlayController::kVisualCharts, 1)), "Approach chart 2");
    ASSERT_EQ(rows(WaypointOverlayController::kInstrumentCharts), 1);
    EXPECT_EQ(rowText(cellAt(WaypointOverlayController::kInstrumentCharts, 0)), "ILS 14R");
    ASSERT_EQ(rows(WaypointOverlayController::kDocuments), 1);
    EXPECT_EQ(rowText(cellAt(WaypointOverlayController::kDocuments, 0)), "LFBO.pdf");
    for (long section : {WaypointOverlayController::kVisualCharts, WaypointOverlayController::kInstrumentCharts,
                         WaypointOverlayController::kDocuments})
        EXPECT_NE(cellAt(section, 0)->imageView()->image(), nullptr) << "a picture for the kind of chart, " << section;

    UIDriver::selectRow(card->overlayTableview(), WaypointOverlayController::kVisualCharts, 1);
    ASSERT_EQ(owner.charts.size(), 1u);
    EXPECT_EQ(owner.charts[0], card->appcharts()[1].get());
    UIDriver::selectRow(card->overlayTableview(), WaypointOverlayController::kDocuments, 0);
    ASSERT_EQ(shownDocuments.size(), 1u);
    EXPECT_EQ(shownDocuments[0], folders.user + "/LFBO/LFBO.pdf");

    // A dashed identifier is looked up cut after its dash.
    card->updateWithWaypoint(waypoint("LFBO-NORTH", 1, 43.635, 1.368));
    // The LFBO folder still holds two visual charts, so zero rows shows that the dashed identifier
    // is not looked up as plain LFBO.
    EXPECT_EQ(rows(WaypointOverlayController::kVisualCharts), 0);
    ApproachChartsManager::setSharedManager(nullptr);
}

TEST_F(WaypointOverlayControllerTest, ATwilightComputedForAnEarlierPickIsDropped)
{
    // Two picks in a row; the first pick's computation ends after the second's.
    card->updateWithWaypoint(waypoint("KSFO", 1, 37.62, -122.38));
    card->updateWithWaypoint(waypoint("LFBO", 1, 43.635, 1.368));
    ASSERT_EQ(queue.count(), 2u);
    // Index 1 is the second pick, LFBO, and index 0 the first, KSFO. Running them in this order
    // lets the outdated result arrive last, where it would overwrite the right one if the card
    // took whatever came in.
    queue.runOffMainThread(1);
    queue.runOffMainThread(0);
    EXPECT_EQ(card->sunriseSunset(), "") << "taken on the main queue only";
    drainMainQueue();
    EXPECT_EQ(card->sunriseSunset(), WaypointOverlayController::twilightTextAt(43.635, 1.368));
    // The two places must give different texts today, or the comparison above would also hold for
    // the wrong pick.
    EXPECT_NE(card->sunriseSunset(), WaypointOverlayController::twilightTextAt(37.62, -122.38));
    EXPECT_NE(UIDriver::viewTree(cellAt(0, 0)).find(card->sunriseSunset()), std::string::npos);
}

namespace {

// The clock is installed as a plain function, which can carry no state, so the time it returns is
// kept here.
double fixedNow = 0;
double fixedClock() { return fixedNow; }

// Takes the hours from characters 0 and 1 and the minutes from 3 and 4: "05:58" gives 5 * 60 + 58
// = 358. The text must have that shape, as std::stoi throws when it finds no digits.
int minuteOfDay(const std::string& hhmm) { return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2)); }

}  // namespace

// python3-astral's civil dawn and dusk in the time zone the card finds for
// the aerodrome: the boundary table's zone where it has one (Paris, Zurich,
// with their summer time), else the longitude's nautical zone.
TEST_F(WaypointOverlayControllerTest, TwilightAgreesWithAstralInFourTimeZones)
{
    if (std::system("/usr/bin/python3 -c 'import astral, zoneinfo' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-astral is not installed (scripts/setup installs it)";
    struct Aerodrome {
        const char* identifier;
        double latitude, longitude;
        const char* zone;
    };
    // The GMT names count westward, opposite to the usual sign: "GMT+8" is eight hours behind UTC.
    // The longitudes agree: -122.375 / 15 is about -8.2 and 151.177 / 15 about 10.1.
    const Aerodrome aerodromes[] = {
        {"LFBO", 43.635, 1.368, "Europe/Paris"},
        {"LSZH", 47.458, 8.548, "Europe/Zurich"},
        {"KSFO", 37.619, -122.375, "GMT+8"},
        {"YSSY", -33.946, 151.177, "GMT-10"},
    };
    for (const Aerodrome& a : aerodromes) {
        BaseAutoreleasePool pool;
        EXPECT_STREQ(BaseTimeZone::timeZoneAt(a.latitude, a.longitude)->name()->cString(), a.zone) << a.identifier;
    }
    // Days in and out of summer time (UTC noon).
    const std::pair<int, double> days[] = {{20260115, 1768478400}, {20260701, 1782907200}};
    TemporaryFolder folder {"astral"};
    std::ofstream script(folder.file("twilight.py"));
    // A depression of 6 degrees is civil twilight. Zone names without a slash get "Etc/" in front,
    // where the time zone database keeps its fixed offsets.
    script << "import astral, datetime, sys, zoneinfo\n"
              "a = astral.Astral(); a.solar_depression = 6\n"
              "for line in sys.stdin:\n"
              "    ymd, lat, lon, zone = line.split()\n"
              "    day = datetime.date(int(ymd[:4]), int(ymd[4:6]), int(ymd[6:]))\n"
              "    z = zoneinfo.ZoneInfo(zone if '/' in zone else 'Etc/' + zone)\n"
              "    r = a.dawn_utc(day, float(lat), float(lon)).astimezone(z)\n"
              "    s = a.dusk_utc(day, float(lat), float(lon)).astimezone(z)\n"
              "    print(r.strftime('%H:%M'), s.strftime('%H:%M'))\n";
    // Closing writes out the buffered text; Python would otherwise find an incomplete script.
    script.close();
    std::ostringstream input;
    // The answers carry no identifier, so they are matched by position alone. The loops that read
    // them must go through days and aerodromes in this same order.
    for (const auto& [day, noon] : days)
        for (const Aerodrome& a : aerodromes)
            input << day << " " << a.latitude << " " << a.longitude << " " << a.zone << "\n";
    std::ofstream(folder.file("input.txt")) << input.str();
    const ShellCommand oracle =
        ShellCommand::run("/usr/bin/python3 " + folder.file("twilight.py") + " < " + folder.file("input.txt"));
    EXPECT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream lines(oracle.output);
    BaseDate::setClock(fixedClock);
    for (const auto& [day, noon] : days) {
        fixedNow = noon;
        for (const Aerodrome& a : aerodromes) {
            std::string dawn, dusk;
            ASSERT_TRUE(lines >> dawn >> dusk);
            card->updateWithWaypoint(waypoint(a.identifier, 1, a.latitude, a.longitude));
            // Each pick adds a computation, and the last index is the one for the pick just made.
            queue.runOffMainThread(queue.count() - 1);
            drainMainQueue();
            const std::string shown = card->sunriseSunset();
            SCOPED_TRACE(std::string(a.identifier) + " " + std::to_string(day) + ": " + shown + " / " + dawn + " " + dusk);
            // Both times are needed before the text is cut up. Each is 8 characters, so with the
            // newline between them the dusk starts at index 9.
            ASSERT_EQ(shown.size(), std::string("05:58 lt\n19:02 lt").size());
            // Distance on a 1440-minute circle, so that times on either side of midnight stay
            // close: 1439 and 1 give 1438 one way and 2 the other, and 2 is taken.
            const auto gap = [](int a, int b) { return std::min((a - b + 1440) % 1440, (b - a + 1440) % 1440); };
            EXPECT_LE(gap(minuteOfDay(shown.substr(0, 5)), minuteOfDay(dawn)), 1);
            EXPECT_LE(gap(minuteOfDay(shown.substr(9, 5)), minuteOfDay(dusk)), 1);
        }
    }
    // Puts the default clock back, since the replacement would otherwise stay in force for later
    // tests.
    BaseDate::setClock(nullptr);
}

TEST_F(WaypointOverlayControllerTest, AnAerodromesCardWithItsRunwaysAndTwilight)
{
    Ref<NSMutableDictionary> lfbo = waypoint("LFBO", 1, 43.635, 1.368);
    lfbo->setObject(nsString("TOULOUSE BLAGNAC"), nsString("waypoint_name"));
    lfbo->setObject(NSNumber::numberWithDouble(499), nsString("waypoint_elevation"));
    Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(2);
    const std::tuple<const char*, long long, long long, long long> sizes[] = {{"14L/32R", 11483, 148, 2},
                                                                              {"14R/32L", 9842, 148, 1}};
    for (const auto& [name, length, width, surface] : sizes) {
        Ref<NSMutableDictionary> runway = NSMutableDictionary::dictionaryWithCapacity(4);
        runway->setObject(nsString(name), nsString("rw_id"));
        runway->setObject(NSNumber::numberWithLongLong(length), nsString("len_ft"));
        runway->setObject(NSNumber::numberWithLongLong(width), nsString("wid_ft"));
        runway->setObject(NSNumber::numberWithLongLong(surface), nsString("sfc_ty"));
        runways->addObject(runway);
    }
    // A runway with only its name is still listed, and its size reads "n/a".
    Ref<NSMutableDictionary> noSize = NSMutableDictionary::dictionaryWithCapacity(1);
    noSize->setObject(nsString("09/27"), nsString("rw_id"));
    runways->addObject(noSize);
    lfbo->setObject(runways, nsString("waypoint_runways"));

    UIView* view = card->view();
    view->setFrame(CGRectMake(0, 10, 320, 320));
    // A green background makes the uncovered margin easy to tell from the dark panel: 0.7 of 255
    // is about 178, well over the 120 asked for below.
    harness.window()->setBackgroundColor(UIColor::colorWithRed(0.55, 0.7, 0.5, 1));
    harness.window()->addSubview(Ref<UIView>(view));
    card->updateWithWaypoint(lfbo);
    queue.runOffMainThread(0);
    drainMainQueue();
    ASSERT_FALSE(card->sunriseSunset().empty());

    ASSERT_EQ(rows(WaypointOverlayController::kRunways), 3);
    UITableViewCell* first = cellAt(WaypointOverlayController::kRunways, 0);
    EXPECT_EQ(text(first, 1), "14L/32R");
    EXPECT_EQ(text(first, 2), "11483 ft x 148 ft");
    EXPECT_EQ(text(first, 3), "Concrete");
    EXPECT_EQ(text(cellAt(WaypointOverlayController::kRunways, 2), 2), "n/a");

    // cellAt stretched the list to 4000 points at the origin. It goes back inside the panel for
    // the picture: 320 less 22 on each side leaves 276.
    card->overlayTableview()->setFrame(CGRectInset(view->bounds(), 22, 22));
    card->overlayTableview()->setContentOffset({0, 0});
    auto picture = harness.snapshot("waypoint-card.png");
    ASSERT_TRUE(picture);
    // The card's panel is nearly black inside its grey outline; the map shows around it.
    const Rgba panel = picture->at(40, 10 + 290), outside = picture->at(5, 10 + 5);
    EXPECT_LT(panel.r, 40);
    EXPECT_GT(outside.g, 120);
}

// The databases keep a frequency as text ("frequency_mhz" is a TEXT column),
// in the row or in its masked data; the card shows the megahertz either way.
TEST_F(WaypointOverlayControllerTest, AnAerodromesFrequenciesComeFromTheDatabaseAsText)
{
    TestWaypointDatabase(WaypointDatabases::backupPath())
        .run("INSERT INTO airports_frequencies (waypoint_id, type, description, frequency_mhz, custom) VALUES "
             "('HOME', 'TWR', 'Home tower', '118.500', 1), ('HOME', 'ATIS', 'ATIS', '127.05', 1);");
    // The rows were written straight to the database file, so it is loaded again before the pick
    // looks for them.
    services.databases->loadDatabase(nullptr);
    card->updateWithWaypoint(waypoint("HOME", 1, 44.1, 7.9));
    ASSERT_EQ(rows(WaypointOverlayController::kFrequencies), 2);
    std::vector<std::pair<std::string, std::string>> shown;
    for (long row = 0; row < 2; ++row) {
        UITableViewCell* cell = cellAt(WaypointOverlayController::kFrequencies, row);
        shown.emplace_back(text(cell, 1), text(cell, 2));
    }
    // Sorted because the order in which the database returns the rows is not part of what is
    // checked.
    std::sort(shown.begin(), shown.end());
    // "127.05" is text in the row and still comes out with three decimals. ATIS has a description
    // equal to its type and shows it once, while the tower's differs and follows on a second line.
    const std::vector<std::pair<std::string, std::string>> expected = {{"ATIS", "127.050"},
                                                                       {"TWR\nHome tower", "118.500"}};
    EXPECT_EQ(shown, expected);
}
