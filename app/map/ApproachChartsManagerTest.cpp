/*
 * Exercises ApproachChartsManager on chart folders that the tests write to a temporary directory.
 * The fixture owns the folders, the map and a replaceable nearest aerodrome. A typical test writes
 * calibration files, stores the automatic mode, builds the manager and feeds it rectangles around
 * an aircraft north of LSZH. Results are read back from the map's cached chart, from a view that
 * records its calls, or from the disk. The mode has to be stored before the manager is built or
 * told to reload, and tests that wait for timers install a manual clock first.
 */
#include "app/map/ApproachChartsManager.h"

#include "app/map/ApproachChartsView.h"
#include "app/map/MapManager.h"
#include "app/map/MapManagerTestSupport.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/graphics/CGPDFDocument.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/localisation/BaseLocalizationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr double kLatitude = 47.4647, kLongitude = 8.5492; // the test aerodrome LSZH

// Expected messages go through the localization lookup as well, so the comparisons hold whatever
// language the tests run in.
std::string localized(const char* key) { return localizedNSString(NSString::stringWithUTF8String(key).get())->text(); }

Ref<NSMutableDictionary> waypoint(const std::string& identifier, long long type, double latitude, double longitude)
{
    return waypointRecord(identifier, type, latitude, longitude);
}

// A small rectangle around the point `miles` nautical miles north of the aerodrome.
CGRect aircraftNorthOf(double miles)
{
    // Converts nautical miles to metres, then to an angle at the Earth's centre, then to degrees:
    // 6 NM is about 0.1 degree. Moving along the meridian keeps longitude out of the distance.
    const double latitude = kLatitude + miles * 1852 / GeoUtilities::kEarthRadius * 180 / M_PI;
    // The origin lies half a side below and left of the point, so the centre of the rectangle,
    // from which distances are measured, is exactly the requested position.
    return CGRectMake(kLongitude - 0.01, latitude - 0.01, 0.02, 0.02);
}

// Creates missing parent folders, so a test can name an aerodrome folder that does not exist yet.
// The stream is a temporary, closed at the end of its statement, so the content is on disk before
// the manager reads it.
void writeFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so a missing chart shows up as a failed
// comparison instead of an exception.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds one calibration file as property list text. The corners are the same for each chart;
// picture, radius, scale and tag vary. The scale is written as an integer with its fraction cut
// off, so 250000.4 becomes 250000, and an empty tag leaves the key out altogether.
std::string cac(const std::string& picture, double radius, double scale, const std::string& tag)
{
    return "<plist version=\"1.0\"><dict><key>calibrated_app_chart</key><string>" + picture +
           "</string><key>start_longitude</key><real>8.45</real><key>start_latitude</key><real>47.4</real>"
           "<key>end_longitude</key><real>8.65</real><key>end_latitude</key><real>47.53</real>"
           "<key>max_radius</key><real>" +
           std::to_string(radius) + "</real><key>chart_scale</key><integer>" + std::to_string(int(scale)) +
           "</integer>" + (tag.empty() ? "" : "<key>tag</key><string>" + tag + "</string>") + "</dict></plist>";
}

// Stands in for the chart button's view and keeps what it was last told.
class RecordingChartsView : public ApproachChartsView {
public:
    std::vector<std::string> tags;
    // Differs from the empty tag the manager passes when there is nothing to choose, so a test can
    // tell a call with no tag from no call at all.
    std::string current = "<unset>";
    int updates = 0;
    void setAltApproachCharts(const std::vector<std::string>& alternatives, const std::string& tag) override
    {
        tags = alternatives;
        current = tag;
    }
    void updateDisplay() override { ++updates; }
};

// Holds what the tests share. A manager is built inside each test, after its files and mode are in
// place, and is gone before the fixture is torn down.
class ApproachChartsManagerTest : public ::testing::Test {
protected:
    ApproachChartsManagerTest()
    {
        // The IFR folder is deliberately not created here, so tests that do not write to it also
        // cover a missing chart folder.
        fs::create_directories(folders_.vfr);
        fs::create_directories(folders_.user);
    }
    ~ApproachChartsManagerTest() override
    {
        // Runs whatever is still queued on the shared main run loop, so it cannot spill into the
        // next test. A destructor's body runs before the members are destroyed, so that work still
        // finds the map and the folders.
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }

    ApproachChartsManager::Airports airports()
    {
        // Captures the fixture and reads nearest_ at the time of the call, so a test can move or
        // remove the nearest aerodrome after the manager is built and see it at the next search.
        return {[this] { return nearest_; },
                [](const std::string& identifier) {
                    // Two identifiers are known, one of them with a dash, which lets the import
                    // test check names that contain the separator. Any other identifier gives
                    // null.
                    return identifier == "LSZH" || identifier == "LS-ZH" ? waypoint(identifier, 1, kLatitude, kLongitude)
                                                                        : Ref<NSMutableDictionary>();
                }};
    }
    // Stores the value the manager reads in its constructor and in reloadSettings(). Calling this
    // alone does not change a manager that already exists.
    void setMode(int mode)
    {
        NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(mode),
                                                          NSString::stringWithUTF8String("autoAppCharts"));
    }

    // Declared first and therefore destroyed last, after the members below that may still use
    // autoreleased objects.
    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    RecordingTileServices tiles_;
    // Has to stand before folders_ and map_: members are initialized in declaration order, and
    // both build their paths from this one.
    TemporaryFolder root_ {"approach-charts"};
    ApproachChartsManager::Folders folders_ {root_.path() + "/app_charts", root_.path() + "/app_charts_ifr",
                                             root_.path() + "/Airport charts"};
    MapManager map_ {{root_.path() + "/map", root_.path() + "/addon_maps", root_.path() + "/MapPackages"}};
    Ref<NSMutableDictionary> nearest_;
};

// The wider chart is written first, yet the result has to start with the smaller radius. Of the
// five calibration files two survive; the others lack a picture, point outside their folder or are
// cut off.
TEST_F(ApproachChartsManagerTest, ChartsOfAFolderReadSortedByRadiusAndBadOnesAreSkipped)
{
    writeFile(folders_.vfr + "/LSZH/wide.cac", cac("wide.png", 5, 500000, "AREA"));
    writeFile(folders_.vfr + "/LSZH/near.cac", cac("near.png", 3, 250000, "VAC"));
    writeFile(folders_.vfr + "/LSZH/nopicture.cac", "<plist version=\"1.0\"><dict><key>max_radius</key><real>1</real></dict></plist>");
    // With radius 1 this chart would come first in the list if its picture path, which climbs out
    // of the aerodrome's folder, were accepted.
    writeFile(folders_.vfr + "/LSZH/escape.cac", cac("../../elsewhere.png", 1, 1, ""));
    writeFile(folders_.vfr + "/LSZH/broken.cac", "<plist><dict><key>");
    // The content is no image, and wide.png does not exist at all: listing charts reads the
    // calibration files and leaves the pictures alone.
    writeFile(folders_.vfr + "/LSZH/near.png", "not read here");
    ApproachChartsManager manager(map_, folders_, airports());

    const auto charts = manager.approachChartsForIdentifier("LSZH");
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0]->imagePath, folders_.vfr + "/LSZH/near.png");
    EXPECT_EQ(charts[0]->maxRadius, 3);
    EXPECT_EQ(charts[0]->tag, "VAC");
    EXPECT_EQ(charts[1]->imagePath, folders_.vfr + "/LSZH/wide.png");
    EXPECT_EQ(charts[1]->startLongitude, 8.45);
    EXPECT_EQ(charts[1]->endLatitude, 47.53);
    // No identifier, an aerodrome without a folder, and two forms that would resolve to a
    // directory above the aerodrome's own. All of them have to give an empty list.
    for (const char* identifier : {"", "LSGG", "..", "LSZH/.."})
        EXPECT_TRUE(manager.approachChartsForIdentifier(identifier).empty()) << identifier;
    EXPECT_TRUE(manager.ifr_approachChartsForIdentifier("LSZH").empty());
}

// A chart reaches twice its radius and the smallest one that reaches wins: radius 3 serves up to 6
// NM, radius 5 up to 10 NM. So 5.9 gives three.png, 6.1 gives five.png and 10.1 none. The values
// stay clear of the exact limits, where rounding would decide.
TEST_F(ApproachChartsManagerTest, TheChartWhoseReachHoldsTheAircraftIsChosen)
{
    writeFile(folders_.vfr + "/LSZH/three.cac", cac("three.png", 3, 100000, ""));
    writeFile(folders_.vfr + "/LSZH/five.cac", cac("five.png", 5, 500000, ""));
    setMode(3);
    ApproachChartsManager manager(map_, folders_, airports());
    nearest_ = waypoint("LSZH", 1, kLatitude, kLongitude);
    manager.updateNearest();
    ASSERT_EQ(manager.relatedWaypoints().size(), 1u);

    const std::pair<double, const char*> cases[] = {{0, "three.png"}, {5.9, "three.png"}, {6.1, "five.png"},
                                                    {9, "five.png"},  {9.9, "five.png"},  {10.1, nullptr},
                                                    {11, nullptr}};
    for (const auto& [miles, picture] : cases) {
        // The aerodrome is reported at every distance in the table, even at 11 NM where no chart
        // reaches: the limit belongs to the charts, not to the search for the aerodrome.
        const auto found = manager.identifierInVicinity(aircraftNorthOf(miles));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->first, "LSZH");
        EXPECT_NEAR(found->second, miles, 1e-6);
        Ref<CalibratedChart> chart = manager.chartInVicinity(aircraftNorthOf(miles));
        EXPECT_EQ(chart ? fs::path(chart->imagePath).filename().string() : "none", picture ? picture : "none")
            << miles << " NM";
    }

    // No relevant aerodrome: no identifier, no chart.
    nearest_ = waypoint("LSZB", 1, 46.91, 7.5);
    // LSZB has no chart folder. The aircraft is right over LSZH, so a chart found here would mean
    // that the previous nearest aerodrome had not been replaced.
    manager.updateNearest();
    EXPECT_FALSE(manager.chartInVicinity(aircraftNorthOf(0)));
    nearest_.reset();
    manager.updateNearest();
    EXPECT_FALSE(manager.identifierInVicinity(aircraftNorthOf(0)));
}

// At 1 NM the untagged chart wins, with a reach of 4 NM. At 7 NM it is out of reach and both
// tagged charts are in, reaching 10 and 16 NM, so VAC is chosen for its smaller radius. AREA
// becomes its alternative because the scales agree.
TEST_F(ApproachChartsManagerTest, ChartsOfTheSameScaleAreAlternativesAndTheDisplayedOneSwitches)
{
    writeFile(folders_.vfr + "/LSZH/vac.cac", cac("vac.png", 5, 250000.4, "VAC"));
    writeFile(folders_.vfr + "/LSZH/area.cac", cac("area.png", 8, 250000, "AREA"));
    writeFile(folders_.vfr + "/LSZH/untagged.cac", cac("untagged.png", 2, 100000, ""));
    setMode(3);
    ApproachChartsManager manager(map_, folders_, airports());
    nearest_ = waypoint("LSZH", 1, kLatitude, kLongitude);
    manager.updateNearest();

    // Untagged: no alternatives looked for.
    Ref<CalibratedChart> untagged = manager.chartInVicinity(aircraftNorthOf(1));
    ASSERT_TRUE(untagged);
    EXPECT_TRUE(untagged->alternateCharts.empty());

    Ref<CalibratedChart> chart = manager.chartInVicinity(aircraftNorthOf(7));
    ASSERT_TRUE(chart);
    // The chosen chart is listed among its own alternatives, so the pilot can switch back to it
    // after picking another.
    const std::map<std::string, std::string> alternatives = {{"VAC", folders_.vfr + "/LSZH/vac.png"},
                                                             {"AREA", folders_.vfr + "/LSZH/area.png"}};
    EXPECT_EQ(chart->alternateCharts, alternatives);
    EXPECT_EQ(chart->selectedChart, "VAC");

    RecordingChartsView view;
    manager.checkForVTCInVicinity(aircraftNorthOf(7), &view);
    EXPECT_EQ(map_.cachedApproachChart(), chart);
    EXPECT_EQ(view.tags, (std::vector<std::string> {"AREA", "VAC"}));
    EXPECT_EQ(view.current, "VAC");

    // A tag that is not among the alternatives leaves the displayed chart as it is.
    manager.setDisplayedChartName("NONE");
    EXPECT_EQ(map_.cachedApproachChart()->imagePath, folders_.vfr + "/LSZH/vac.png");
    manager.setDisplayedChartName("AREA");
    ASSERT_TRUE(map_.cachedApproachChart());
    EXPECT_EQ(map_.cachedApproachChart()->imagePath, folders_.vfr + "/LSZH/area.png");
    EXPECT_EQ(map_.cachedApproachChart()->selectedChart, "AREA");
}

// Mode 0 takes nothing, 1 the ends of the route, 2 its landing places and 3 the nearest aerodrome
// whatever the route. The VOR, type 3, is dropped in mode 2 while types 1 and 7 stay. Expected
// names are in alphabetical order because relatedWaypoints() is a sorted map.
TEST_F(ApproachChartsManagerTest, TheModeDecidesWhichAerodromesAreRelevant)
{
    const Ref<NSDictionary> departure = waypoint("LSZH", 1, kLatitude, kLongitude);
    const Ref<NSDictionary> turn = waypoint("VOR", 3, 47.2, 8.3);
    const Ref<NSDictionary> glider = waypoint("LSZB", 7, 46.91, 7.5);
    const Ref<NSDictionary> arrival = waypoint("LSGG", 1, 46.24, 6.11);
    struct Case {
        int mode;
        std::vector<Ref<NSDictionary>> route;
        std::vector<std::string> relevant;
    };
    const Case cases[] = {
        {0, {departure, arrival}, {}},
        {1, {departure, turn, glider, arrival}, {"LSGG", "LSZH"}},
        {1, {departure}, {"LSZH"}},
        {1, {}, {}},
        {2, {departure, turn, glider, arrival}, {"LSGG", "LSZB", "LSZH"}},
        {3, {departure, arrival}, {"LSZB"}},
    };
    for (const Case& c : cases) {
        setMode(c.mode);
        // A fresh manager for each case, built after the mode is stored, so that no route or
        // nearest aerodrome is carried over.
        ApproachChartsManager manager(map_, folders_, airports());
        nearest_ = NSMutableDictionary::dictionaryWithDictionary(glider.get());
        manager.updateNearest();
        manager.setSourceAndDestinationWaypoint(c.route);
        std::vector<std::string> relevant;
        for (const auto& [identifier, record] : manager.relatedWaypoints())
            relevant.push_back(identifier);
        EXPECT_EQ(relevant, c.relevant) << "mode " << c.mode << ", " << c.route.size() << " points";
    }
}

TEST_F(ApproachChartsManagerTest, TheAutomaticChoiceShowsAndDropsTheChartOnTheMap)
{
    ManualClock clock;
    // The clock goes in before the manager is built, because the constructor starts the 10-second
    // timer. It is a local object, so it is taken out again before the test returns.
    PlatformClock::setCurrent(&clock);
    writeFile(folders_.vfr + "/LSZH/vac.cac", cac("vac.png", 5, 250000, "VAC"));
    setMode(3);
    ApproachChartsManager manager(map_, folders_, airports());
    nearest_ = waypoint("LSZH", 1, kLatitude, kLongitude);
    // The nearest aerodrome is looked for every 10 seconds.
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(9.5).get());
    EXPECT_TRUE(manager.relatedWaypoints().empty());
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
    EXPECT_EQ(manager.relatedWaypoints().size(), 1u);
    RecordingChartsView view;
    FakeMapView mapView;

    // Manual mode holds the choice off although a chart is within reach at 2 NM.
    manager.setManualMode(true);
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    EXPECT_FALSE(map_.cachedApproachChart());
    manager.setManualMode(false);

    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    Ref<CalibratedChart> shown = map_.cachedApproachChart();
    ASSERT_TRUE(shown);
    // The chart has a tag but no second chart of its scale, so the view gets an empty list and an
    // empty tag.
    EXPECT_TRUE(view.tags.empty());
    EXPECT_EQ(view.current, "");
    map_.drawMapInCurrentContext(&mapView, kLongitude, kLatitude, 20, 500, 0);
    EXPECT_TRUE(map_.approachChartTile());

    // The same chart again: nothing changes, no redraw is asked.
    view.current = "<unset>";
    manager.checkForVTCInVicinity(aircraftNorthOf(3), &view);
    EXPECT_EQ(view.current, "<unset>");

    // Beyond its reach while still in sight: it stays.
    manager.checkForVTCInVicinity(aircraftNorthOf(12), &view);
    EXPECT_EQ(map_.cachedApproachChart(), shown);
    // Out of sight: it goes at the next update.
    map_.drawMapInCurrentContext(&mapView, kLongitude + 2, kLatitude, 20, 500, 0);
    // The map was just drawn two degrees further east, while the chart spans 8.45 to 8.65. At the
    // same 12 NM that kept the chart a moment ago it is now dropped.
    manager.checkForVTCInVicinity(aircraftNorthOf(12), &view);
    EXPECT_FALSE(map_.cachedApproachChart());
    EXPECT_EQ(view.current, "");
    // Counted just before the wait, so the increase can come only from the redraw due half a
    // second after the change.
    const int updates = view.updates;
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.6).get());
    EXPECT_GT(view.updates, updates);

    // A view that goes before its redraw is not called: another view's stays.
    RecordingChartsView other;
    // Each step changes the chart and so asks for a redraw: shown at 2 NM, dropped at 12, shown
    // again at 2. Forgetting the other view must leave that redraw alone; forgetting this one must
    // cancel it.
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    manager.forgetView(&other);
    manager.checkForVTCInVicinity(aircraftNorthOf(12), &view);
    manager.forgetView(&view);
    const int before = view.updates;
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.6).get());
    EXPECT_EQ(view.updates, before) << "the redraw of a forgotten view is dropped";
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    manager.forgetView(&other);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(0.6).get());
    EXPECT_GT(view.updates, before);

    // Changing the mode to manual clears the chart.
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    ASSERT_TRUE(map_.cachedApproachChart());
    setMode(0);
    // The new mode takes effect here: the chart leaves the map and the relevant aerodromes are
    // emptied without waiting for a position update.
    manager.reloadSettings();
    EXPECT_FALSE(map_.cachedApproachChart());
    EXPECT_TRUE(manager.relatedWaypoints().empty());
    PlatformClock::setCurrent(nullptr);
}

// Hiding lasts as long as the choice keeps finding the same chart. The chart reaches 10 NM, so 2,
// 3 and 1 NM leave it hidden; at 40 NM no chart is found, which ends the hiding, and the return to
// 2 NM shows it again.
TEST_F(ApproachChartsManagerTest, AHiddenChartStaysHiddenUntilTheChoiceChanges)
{
    ManualClock clock;
    PlatformClock::setCurrent(&clock);
    writeFile(folders_.vfr + "/LSZH/vac.cac", cac("vac.png", 5, 250000, "VAC"));
    setMode(3);
    ApproachChartsManager manager(map_, folders_, airports());
    nearest_ = waypoint("LSZH", 1, kLatitude, kLongitude);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(10.5).get());
    RecordingChartsView view;
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    ASSERT_TRUE(map_.cachedApproachChart());

    manager.hideDisplayedChart(&view);
    EXPECT_FALSE(map_.cachedApproachChart());
    EXPECT_TRUE(view.tags.empty()) << "the chart button goes too";
    for (double miles : {2.0, 3.0, 1.0}) {
        manager.checkForVTCInVicinity(aircraftNorthOf(miles), &view);
        EXPECT_FALSE(map_.cachedApproachChart()) << miles;
    }
    // Out of the chart's reach and back: the choice shows it again.
    manager.checkForVTCInVicinity(aircraftNorthOf(40), &view);
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    EXPECT_TRUE(map_.cachedApproachChart());
    // Lets the pending half-second redraw fire while the view and the manual clock still exist.
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
    PlatformClock::setCurrent(nullptr);
}

// Hiding has two effects here: it ends manual mode and remembers the chart as hidden. The check at
// 2 NM right after covers the second, the trip to 40 NM and back the first, since in manual mode
// the chart would not return.
TEST_F(ApproachChartsManagerTest, HidingAChartThePilotPickedTurnsTheAutomaticChoiceBackOn)
{
    ManualClock clock;
    PlatformClock::setCurrent(&clock);
    writeFile(folders_.vfr + "/LSZH/vac.cac", cac("vac.png", 5, 250000, "VAC"));
    setMode(3);
    ApproachChartsManager manager(map_, folders_, airports());
    nearest_ = waypoint("LSZH", 1, kLatitude, kLongitude);
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(10.5).get());
    RecordingChartsView view;
    // The chart row of a card shows its chart and holds the automatic choice off.
    const std::vector<Ref<CalibratedChart>> charts = manager.approachChartsForIdentifier("LSZH");
    ASSERT_EQ(charts.size(), 1u);
    manager.setManualMode(true);
    map_.setCachedApproachChart(charts.front());
    manager.checkForVTCInVicinity(aircraftNorthOf(40), &view);
    EXPECT_EQ(map_.cachedApproachChart(), charts.front()) << "out of reach, the picked chart stays";

    manager.hideDisplayedChart(&view);
    EXPECT_FALSE(map_.cachedApproachChart());
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    EXPECT_FALSE(map_.cachedApproachChart()) << "the hidden chart stays hidden while it is the choice";
    manager.checkForVTCInVicinity(aircraftNorthOf(40), &view);
    manager.checkForVTCInVicinity(aircraftNorthOf(2), &view);
    EXPECT_TRUE(map_.cachedApproachChart()) << "the automatic choice shows the chart again";
    NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(1).get());
    PlatformClock::setCurrent(nullptr);
}

// The aerodrome comes from the start of the file name in any letter case, and the file keeps its
// own name. LS-ZH-1 is filed under LS-ZH, so a dash may belong to the identifier, while LSZH-ZH is
// refused although LSZH is known. A wrong file type has its own message.
TEST_F(ApproachChartsManagerTest, ChartPdfsAreFiledUnderTheirAerodromeByFileName)
{
    const std::string inbox = root_.path() + "/Inbox";
    struct Case {
        const char* name;
        const char* folder; // nullptr: refused
        const char* message;
    };
    const Case cases[] = {
        {"lszh_vac.pdf", "LSZH", nullptr},
        {"LS-ZH-1.PDF", "LS-ZH", nullptr},
        {"lszh arrival.pdf", "LSZH", nullptr},
        {"LSZH-ZH.pdf", nullptr, "kUnableFindMatchingAirfield"},
        {"lsgg_vac.pdf", nullptr, "kUnableFindMatchingAirfield"},
        {"a.pdf", nullptr, "kUnableFindMatchingAirfield"},
        {"...pdf", nullptr, "kUnableFindMatchingAirfield"},
        {"lszh_vac.txt", nullptr, "kInvalidFileType"},
    };
    ApproachChartsManager manager(map_, folders_, airports());
    for (const Case& c : cases) {
        const std::string path = inbox + "/" + c.name;
        // Each file contains its own name, so reading the target proves which file arrived there.
        writeFile(path, std::string("chart ") + c.name);
        std::string message = "<none>";
        EXPECT_EQ(manager.importItem(path, &message), c.folder != nullptr) << c.name;
        if (c.folder) {
            EXPECT_EQ(readFile(folders_.user + "/" + c.folder + "/" + c.name), std::string("chart ") + c.name);
            EXPECT_FALSE(fs::exists(path)) << c.name;
            EXPECT_EQ(message, "<none>");
        } else {
            EXPECT_EQ(message, localized(c.message)) << c.name;
            EXPECT_TRUE(fs::exists(path)) << c.name;
        }
    }
    // Two folders, LSZH and LS-ZH: a refused file must not leave an empty aerodrome folder behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders_.user), fs::directory_iterator()), 2);

    // A new chart of the same name replaces the old one; a move that fails
    // keeps it, and leaves nothing behind.
    writeFile(inbox + "/lszh_vac.pdf", "second edition");
    EXPECT_TRUE(manager.importItem(inbox + "/lszh_vac.pdf", nullptr));
    EXPECT_EQ(readFile(folders_.user + "/LSZH/lszh_vac.pdf"), "second edition");
    std::string message;
    // The source does not exist, so the move fails after the aerodrome has been recognized, and
    // the second edition already in place has to survive.
    EXPECT_FALSE(manager.importItem(inbox + "/gone/lszh_vac.pdf", &message));
    EXPECT_EQ(message, localized("kUnableInstallDoc"));
    EXPECT_EQ(readFile(folders_.user + "/LSZH/lszh_vac.pdf"), "second edition");
    // The two files are lszh_vac.pdf and "lszh arrival.pdf"; a third would be a leftover of the
    // failed import.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders_.user + "/LSZH"), fs::directory_iterator()), 2);
}

// Folders are taken in the order user, IFR, VFR and a later one wins, so "chart 9.pdf" comes from
// the VFR folder. Numbers in names sort by value: chart 9 precedes chart 10, which plain character
// order would reverse. The extension matches in any case, and the "._" file is left out.
TEST_F(ApproachChartsManagerTest, DocumentsOfAnAerodromeComeOncePerNameInNameOrder)
{
    writeFile(folders_.user + "/LSZH/chart 10.pdf", "user");
    writeFile(folders_.user + "/LSZH/chart 9.pdf", "user");
    writeFile(folders_.user + "/LSZH/._chart 9.pdf", "resource fork");
    writeFile(folders_.user + "/LSZH/notes.txt", "text");
    writeFile(folders_.ifr + "/LSZH/Approach.PDF", "ifr");
    writeFile(folders_.vfr + "/LSZH/chart 9.pdf", "vfr");
    ApproachChartsManager manager(map_, folders_, airports());
    const std::vector<std::string> expected = {folders_.ifr + "/LSZH/Approach.PDF", folders_.vfr + "/LSZH/chart 9.pdf",
                                               folders_.user + "/LSZH/chart 10.pdf"};
    EXPECT_EQ(manager.documentsForIdentifier("LSZH"), expected);
    EXPECT_TRUE(manager.documentsForIdentifier("LSGG").empty());
    EXPECT_TRUE(manager.documentsForIdentifier("..").empty());
}

// Installed folders are listed before the user's, each group by name, and loose files are not
// listed. AB appears in the list although its name is too short to be deleted.
TEST_F(ApproachChartsManagerTest, VirtualFilesListAndDeleteChartFolders)
{
    fs::create_directories(folders_.vfr + "/LSZH");
    writeFile(folders_.vfr + "/LSZH/vac.cac", "x");
    writeFile(folders_.vfr + "/readme.txt", "not a folder");
    fs::create_directories(folders_.user + "/LS ZB");
    fs::create_directories(folders_.user + "/AB");
    fs::create_directories(root_.path() + "/outside");
    ApproachChartsManager manager(map_, folders_, airports());
    std::vector<std::string> refreshed;
    manager.setDocumentsRefresh([&](const std::string& folder) { refreshed.push_back(folder); });

    const auto files = manager.availableVirtualFiles();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].fileName, "LSZH");
    // Escaped for a page address: no spaces; the delete below reads them back.
    EXPECT_EQ(files[0].fileId.rfind("LSZH%20", 0), 0u);
    EXPECT_EQ(files[0].fileId.find(' '), std::string::npos);
    EXPECT_EQ(files[0].fileDescription, localized("kApproachDocuments"));
    EXPECT_EQ(files[1].fileName, "AB");
    EXPECT_EQ(files[2].fileName, "LS ZB");
    EXPECT_EQ(files[2].fileId.find(' '), std::string::npos);
    EXPECT_EQ(files[2].fileDescription, localized("kUserFiles"));

    struct Case {
        const char* id;
        bool deleted;
    };
    // The folder named outside really exists beside the chart folders, so its refusal comes from
    // the path separator in the decoded name and not from a missing target.
    const Case refused[] = {
        {"AB%20-%20user", false},          // a name shorter than 3
        {"LSZH%20-%20other", false},       // neither kind
        {"LSGG%20-%20apk", false},         // no such folder
        {"..%2Foutside%20-%20apk", false}, // not one component
        {"...%20-%20user", false},
        {"readme.txt%20-%20apk", false},   // not a folder
        {"LSZH", false},
    };
    for (const Case& c : refused)
        EXPECT_EQ(manager.deleteVirtualItemWithID(c.id), c.deleted) << c.id;
    EXPECT_TRUE(fs::exists(root_.path() + "/outside"));
    EXPECT_TRUE(fs::exists(folders_.vfr + "/readme.txt"));

    EXPECT_TRUE(manager.deleteVirtualItemWithID(files[0].fileId));
    EXPECT_TRUE(manager.deleteVirtualItemWithID(files[2].fileId));
    EXPECT_FALSE(fs::exists(folders_.vfr + "/LSZH"));
    EXPECT_FALSE(fs::exists(folders_.user + "/LS ZB"));
    // One refresh for each successful deletion, in order and with the full folder path; the
    // refused ids above must not have triggered any.
    EXPECT_EQ(refreshed, (std::vector<std::string> {folders_.vfr + "/LSZH", folders_.user + "/LS ZB"}));
    EXPECT_EQ(manager.availableVirtualFiles().size(), 1u);
}

} // namespace
