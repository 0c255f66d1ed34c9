#include "app/aerodata/POISelectorPaneController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/aerodata/ActiveCountriesController.h"
#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointCell.h"
#include "app/aerodata/WaypointRecord.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "app/testing/ScreenHarness.h"
#include "app/testing/SnapshotFolder.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/NSStringText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "platform/testing/PixelProbe.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGraphics.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/testing/DatabaseFile.h"

namespace {

// Keeps the order of the records, so the comparisons below check the sorting as well as the
// content.
std::vector<std::string> identifiers(const NSArray* records)
{
    std::vector<std::string> list;
    for (std::size_t i = 0; i < records->count(); ++i)
        list.push_back(
            WaypointRecord::text(static_cast<NSDictionary*>(records->objectAtIndex(i).get()), "waypoint_id"));
    return list;
}

// What the sqlite3 command-line tool prints, lines joined by "|".
std::string readBack(const std::string& path, const std::string& sql)
{
    std::string joined;
    // The separator goes in only once there is text, so a single row comes back bare and no rows
    // give an empty string.
    for (const std::string& line : runReferenceTool("sqlite3 -readonly '" + path + "'", {sql}))
        joined += (joined.empty() ? "" : "|") + line;
    return joined;
}

// The controller under test is built before the constructor body writes any file. That works
// because it opens nothing until loadDatabase, which each test calls after the fixture is
// complete.
class POISelectorPaneControllerTest : public ::testing::Test {
protected:
    POISelectorPaneControllerTest()
    {
        const std::string resources = device_.useOwnResources();
        TemporaryDevice::writeFile(resources + "/Countries.plist",
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>"
                                   "<string>France</string><string>Italy</string><string>Switzerland</string>"
                                   "</array></plist>");
        // The template lacks "weight", as an older one did.
        {
            std::string tables = WaypointDatabaseSchema::waypointTablesSQL();
            // The column's text must occur in the schema exactly as written here: if find fails,
            // erase throws std::out_of_range and the fixture cannot be built.
            tables.erase(tables.find("weight INTEGER DEFAULT 0, "), std::strlen("weight INTEGER DEFAULT 0, "));
            EXPECT_TRUE(runSQL(resources + "/UserDatabase.sql", tables));
        }
        waypoints_ = device_.root() + "/waypoints";
        std::filesystem::create_directories(waypoints_);
        // A process-wide setting, taken back in the destructor so that later tests do not look
        // into this folder.
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(waypoints_.c_str()));
        // Local to the constructor, so this helper is gone before a test loads the database it
        // wrote.
        TestWaypointDatabase world(waypoints_ + "/waypoints.db");
        // Each odd row serves a test: two MOU with the same identifier far apart, L%X with a
        // wildcard character in its name, EDGE just short of a whole degree, LSGS without a
        // runway, and GVA with its frequency and channel packed in the data column.
        world.add({"LSGG", 1, 46.238, 6.109, false, "Geneve", "Switzerland", 50})
            .add(TestRunway {"LSGG", "05/23", 12795, 2})
            .add({"LSGC", 1, 47.084, 6.793, false, "Les Eplatures", "Switzerland", 60})
            .add(TestRunway {"LSGC", "06/24", 3700, 3})
            .add({"LSGS", 1, 46.219, 7.327, false, "Sion", "Switzerland", 70})
            .add({"GVA", 12, 46.255, 6.135, false, "Geneva", "Switzerland", 0,
                  dataBlob_.c_str()})
            .add({"MOU", 11, 46.5, 7.0, false, "Mou north", "Switzerland"})
            .add({"MOU", 11, 43.5, 7.0, false, "Mou south", "France"})
            .add({"L%X", 2, 46.0, 6.0, false, "percent", "Switzerland"})
            .add({"EDGE", 2, 46.999, 6.999, false, "just south-west of a whole degree", "Switzerland"})
            .add({"LIMP", 1, 45.2, 7.65, false, "Torino", "Italy"});
        // A fixed position near the southern MOU; lookups that get no reference record measure
        // from here.
        AircraftPosition::setSource([](double& latitude, double& longitude, double& accuracy) {
            latitude = 43.6;
            longitude = 7.0;
            accuracy = 5;
            return true;
        });
        // No name is given but the sender is, so load notifications of every name arrive, and only
        // from this fixture's controller.
        NSNotificationCenter::defaultCenter()->addObserver(
            this,
            [this](NSNotification* notification) {
                const NSDictionary* info = notification->userInfo();
                // to_string prints six decimals, so a progress of 0.05 reads "0.050000". A
                // notification without user info leaves just its name.
                posted_.push_back(notification->name()->text() + (info ? " " + WaypointRecord::text(info, "message") : "") +
                                  (info ? " " + std::to_string(WaypointRecord::number(info, "progression")) : ""));
                // Kept as floats for the exact comparison of fractions; -1 marks a notification
                // without user info and keeps both lists the same length.
                progressions_.push_back(info ? static_cast<float>(WaypointRecord::number(info, "progression")) : -1);
            },
            nullptr, owner_.get());
    }
    ~POISelectorPaneControllerTest() override
    {
        // The observer captures this fixture, so it is removed before the lists it writes to are
        // destroyed.
        NSNotificationCenter::defaultCenter()->removeObserver(this);
        AircraftPosition::setSource(nullptr);
        StoragePaths::setWaypointsPath(nullptr);
    }
    void loadWithCountries()
    {
        // The countries are read once; the shared controller is the owner's.
        for (const std::string& name : ActiveCountriesController::sharedController()->dismissedCountries())
            ActiveCountriesController::sharedController()->toggleCountry(name);
        // The load comes after the toggles, so it does not run with countries that are still
        // dismissed.
        owner_->loadDatabase();
    }

    // Declared first and so destroyed last: the pool outlives the controller and the temporary
    // device.
    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    std::string waypoints_;
    const std::string dataBlob_ =
        TestWaypointDatabase::maskedText(R"({"waypoint_frequency":"114.60","waypoint_channel":"93X"})");
    // Declared after device_, so the controller is destroyed while the temporary folder still
    // exists.
    Ref<POISelectorPaneController> owner_ = makeRef<POISelectorPaneController>();
    std::vector<std::string> posted_;
    std::vector<float> progressions_;
};

TEST_F(POISelectorPaneControllerTest, FirstStartMakesTheUserDatabaseAndReportsProgress)
{
    // The constructor alone opens no database; the user database appears only with the load.
    EXPECT_EQ(owner_->userDatabase(), nullptr);
    owner_->loadDatabase();
    ASSERT_NE(owner_->userDatabase(), nullptr);
    // Despite its name, backupPath is the live user database. The copy that a restore reads is at
    // backupFilePath.
    const std::string user = POISelectorPaneController::backupPath();
    EXPECT_TRUE(std::filesystem::exists(user));
    SKIP_WITHOUT_TOOL("sqlite3");
    // The template was written without this column, so finding it shows that the load added it.
    EXPECT_NE(readBack(user, "SELECT name FROM pragma_table_info('waypoints');").find("weight"), std::string::npos);
    // The shared countries controller read this test's resources only when
    // it was first made: the messages carry whatever countries it has.
    ASSERT_GE(posted_.size(), 2u);
    EXPECT_EQ(posted_.front(), "UPDATE_LOAD_PROGRESSION Installing database 0.050000");
    EXPECT_EQ(posted_.back(), "UPDATE_LOAD_DONE");
    const std::size_t countries = ActiveCountriesController::sharedController()->getActiveCountries().size();
    // One message for the installation, one for each country and the final one without progress.
    // With three countries that makes five.
    ASSERT_EQ(progressions_.size(), countries + 2);
    // Index 0 is the installation step, so the countries start at 1; with three of them the values
    // are 1/3, 2/3 and 1.
    for (std::size_t k = 1; k <= countries; ++k)
        EXPECT_EQ(progressions_[k], static_cast<float>(k) / static_cast<float>(countries));
}

TEST_F(POISelectorPaneControllerTest, IdentifierAndPointLookupsPreferTheUserRowAndTheNearest)
{
    owner_->loadDatabase();
    // Opened after the load, because the load is what makes this file.
    TestWaypointDatabase user(POISelectorPaneController::backupPath());
    user.add({"LSGS", 1, 46.22, 7.33, true, "Sion (mine)", "Switzerland", 250});

    // Nearest of two identical identifiers: from the aircraft, or from a record.
    EXPECT_EQ(WaypointRecord::text(owner_->findWaypointWithIdent("MOU", nullptr).get(), "waypoint_name"), "Mou south");
    // The aircraft at 43.6 is 0.1 degree from the southern MOU and 2.9 from the northern one. This
    // record at 46.4 turns that round, so the same identifier must give the other row.
    Ref<NSMutableDictionary> north = NSMutableDictionary::dictionaryWithCapacity(2);
    WaypointRecord::setDouble(north.get(), "waypoint_latitude", 46.4);
    WaypointRecord::setDouble(north.get(), "waypoint_longitude", 7.0);
    Ref<NSMutableDictionary> mou = owner_->findWaypointWithIdent("MOU", north.get());
    EXPECT_EQ(WaypointRecord::text(mou.get(), "waypoint_name"), "Mou north");
    EXPECT_EQ(owner_->findWaypointWithIdent("NONE", nullptr), nullptr);

    // The user's Sion replaces the built-in one; details come from its own row.
    Ref<NSMutableDictionary> sion = owner_->findAirportWithIdent("LSGS");
    ASSERT_NE(sion, nullptr);
    EXPECT_EQ(WaypointRecord::text(sion.get(), "waypoint_name"), "Sion (mine)");
    EXPECT_EQ(owner_->findAirportWithIdent("GVA"), nullptr);  // a navaid is no aerodrome

    // A navaid's channel and frequency come from its decoded data.
    Ref<NSMutableDictionary> gva = owner_->findWaypointWithIdent("GVA", nullptr);
    EXPECT_EQ(WaypointRecord::text(gva.get(), "waypoint_frequency"), "114.60");
    EXPECT_EQ(WaypointRecord::text(gva.get(), "waypoint_channel"), "93X");
    Ref<NSMutableDictionary> geneva = owner_->findAirportWithIdent("LSGG");
    // Geneva was given a single runway, and the details are loaded by default, so the list holds
    // one entry.
    EXPECT_EQ(static_cast<NSArray*>(geneva->objectForKey(NSString::stringWithUTF8String("waypoint_runways").get()).get())
                  ->count(),
              1u);

    // Point lookups: strictly within the distance, across a whole degree.
    EXPECT_EQ(WaypointRecord::text(owner_->findWaypointAtLon(6.109, 46.2385, 200).get(), "waypoint_id"), "LSGG");
    // At this latitude a degree of longitude is about 76900 metres, so the point lies about 200
    // metres east of LSGG, right at the limit, and must not match. The lookup before it is only
    // some 56 metres off.
    EXPECT_EQ(owner_->findWaypointAtLon(6.109 + 200 / 76900.0, 46.238, 200), nullptr);
    // The point lies in degree 47 north and 7 east, the waypoint in 46 and 6, about 200 metres
    // away. A search of the point's own whole degree alone would miss it.
    EXPECT_EQ(WaypointRecord::text(owner_->findWaypointAtLon(7.0005, 47.0005, 500).get(), "waypoint_id"), "EDGE");
}

TEST_F(POISelectorPaneControllerTest, TextSearchesMatchTheirTextLiterally)
{
    loadWithCountries();
    struct Case {
        const char* text;
        const char* country;
        std::vector<std::string> found;
    };
    // Percent and underscore are wildcards in an SQL LIKE pattern, and a quote ends an SQL string.
    // Taken as plain text, "l%" finds just L%X and not the other identifiers in L, "L_G" does not
    // find LSGG, and the quoted conditions find nothing instead of every row.
    const Case cases[] = {
        {"lsg", "Switzerland", {"LSGC", "LSGG", "LSGS"}},
        {"l%", "Switzerland", {"L%X"}},
        {"L_G", "Switzerland", {}},
        {"gene", "Switzerland", {"GVA", "LSGG"}},  // names hold it in any case
        {"x' OR '1'='1", "Switzerland", {}},
        {"lsg", "Switzerland' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        // A new list for each case, so the hits of one cannot appear in the next.
        Ref<NSMutableArray> result = NSMutableArray::arrayWithCapacity(4);
        owner_->searchWaypoint(c.text, c.country, result.get());
        EXPECT_EQ(identifiers(result.get()), c.found) << c.text;
    }
}

TEST_F(POISelectorPaneControllerTest, NearbySearchesKeepTheRadiusAndTheRunwayFilter)
{
    owner_->loadDatabase();
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(8);
    // GVA is about 4 nautical miles away, LSGG about 5 and L%X about 20, so the expected order is
    // nearest first. The northern MOU, at about 35, is the closest one outside the radius.
    owner_->addNearbyWaypoints(nearby.get(), 6.2, 46.3, 30);
    EXPECT_EQ(identifiers(nearby.get()), (std::vector<std::string> {"GVA", "LSGG", "L%X"}));

    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(true), NSString::stringWithUTF8String("pavedRunwayOnly"));
    Ref<NSMutableArray> paved = NSMutableArray::arrayWithCapacity(8);
    // Bit 1 of the mask asks for type 1, the aerodromes. LSGG, LSGC and LSGS all lie within 60
    // nautical miles of this point, so whatever is missing from the answer was taken out by the
    // runway filter and not by the distance.
    owner_->addNearbyWaypointsWithMask(paved.get(), 6.5, 46.6, 60, 1u << 1);
    // LSGC's only runway is grass; LSGS has no runway at all.
    EXPECT_EQ(identifiers(paved.get()), (std::vector<std::string> {"LSGG"}));
    defaults->setObject(NSNumber::numberWithLongLong(9), NSString::stringWithUTF8String("runwaysFilter"));
    paved = NSMutableArray::arrayWithCapacity(8);
    owner_->addNearbyWaypointsWithMask(paved.get(), 6.5, 46.6, 60, 1u << 1);
    EXPECT_EQ(identifiers(paved.get()), (std::vector<std::string> {"LSGG"}));  // 12795 ft >= 10000 ft
    // These defaults are shared state: left in place, they would still filter the searches of
    // later tests.
    defaults->removeObjectForKey(NSString::stringWithUTF8String("pavedRunwayOnly").get());
    defaults->removeObjectForKey(NSString::stringWithUTF8String("runwaysFilter").get());

    // Across the antimeridian both sides answer.
    TestWaypointDatabase user(POISelectorPaneController::backupPath());
    // From 179.99 east, EAST is 0.04 degree away and WEST 0.06 across the line, though the plain
    // difference of the longitudes for WEST is almost 360. Both are within the radius, EAST first.
    user.add({"EAST", 3, -17.5, 179.95, true}).add({"WEST", 3, -17.5, -179.95, true});
    Ref<NSMutableArray> pacific = NSMutableArray::arrayWithCapacity(2);
    owner_->addNearbyWaypoints(pacific.get(), 179.99, -17.5, 20);
    EXPECT_EQ(identifiers(pacific.get()), (std::vector<std::string> {"EAST", "WEST"}));
    pacific = NSMutableArray::arrayWithCapacity(2);
    // The same search through the mask, with bit 3 for the type of these two rows, must treat the
    // antimeridian in the same way.
    owner_->addNearbyWaypointsWithMask(pacific.get(), 179.99, -17.5, 20, 1u << 3);
    EXPECT_EQ(identifiers(pacific.get()), (std::vector<std::string> {"EAST", "WEST"}));
}

TEST_F(POISelectorPaneControllerTest, RestoreTakesOnlyAWaypointDatabaseAndRepairsItsCells)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    owner_->loadDatabase();
    EXPECT_TRUE(owner_->restoreUserWaypoints());  // no backup: nothing to do

    // A backup that is not a waypoint database: refused, nothing touched.
    {
        // The braces end this helper's life before the restore works on the same file.
        TestWaypointDatabase user(POISelectorPaneController::backupPath());
        user.add({"MINE", 3, 46.1, 6.1, true});
    }
    TemporaryDevice::writeFile(POISelectorPaneController::backupFilePath(), "not a database at all");
    // A refused restore answers false, while the missing backup above answered true: nothing to
    // restore is not a failure.
    EXPECT_FALSE(owner_->restoreUserWaypoints());
    EXPECT_EQ(readBack(POISelectorPaneController::backupPath(), "SELECT waypoint_id FROM waypoints;"), "MINE");

    // A real backup whose row lost its cell comes back with it.
    std::filesystem::remove(POISelectorPaneController::backupFilePath());
    {
        TestWaypointDatabase backup(POISelectorPaneController::backupFilePath());
        backup.add({"SAVED", 3, -0.5, -0.5, true});
        // Clears the cell that the point lookup depends on, so the restored row can be found only
        // if the restore fills it in again.
        backup.run("UPDATE waypoints SET geoindex=NULL;");
    }
    // This lookup must come before the restore. It puts MINE among the cached rows, so the null
    // answer for the same point further down shows that the restore dropped them.
    EXPECT_EQ(WaypointRecord::text(owner_->findWaypointAtLon(6.1, 46.1, 100).get(), "waypoint_id"), "MINE");
    EXPECT_TRUE(owner_->restoreUserWaypoints());
    // The restore replaces the user's rows and does not merge them: MINE is gone, and the cell set
    // to NULL has a number again.
    EXPECT_EQ(readBack(POISelectorPaneController::backupPath(), "SELECT waypoint_id, geoindex FROM waypoints;"),
              "SAVED|32219");
    // The point lookup forgot the rows it had cached.
    EXPECT_EQ(owner_->findWaypointAtLon(6.1, 46.1, 100), nullptr);
    EXPECT_EQ(WaypointRecord::text(owner_->findWaypointAtLon(-0.5, -0.5, 100).get(), "waypoint_id"), "SAVED");
    // The restore exchanges the file under the controller, which must still have a user database
    // open afterwards.
    ASSERT_NE(owner_->userDatabase(), nullptr);
}

TEST(AirfieldSymbolsTest, TheRunwaySymbolFollowsTheRunwayAndTheDeclination)
{
    // The cases sit on the edges of the folding: 5 with 10 west is -5, then 175, index 18; 360
    // folds to 180 and lands on index 1; 185 folds to 5, also index 1. Zero and negative
    // directions give index 0, while an unknown declination gives the unturned symbol, index 1.
    struct Case {
        int orientation;
        double declination;
        int index;
    } cases[] = {
        {0, 0, 0},      {-10, 0, 0},    {40000, 0, 0},  // above 32767: negative as a 16-bit number
        {360, 0, 1},    {5, -10, 18},   {273, 2, 10},   {179, 0, 18},
        {180, 0, 1},    {185, 0, 1},    {95, NAN, 1},   {1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(POISelectorPaneController::runwaySymbolIndex(c.orientation, c.declination), c.index)
            << c.orientation << " " << c.declination;
}

Ref<NSMutableDictionary> aerodrome(long long orientation)
{
    // A type 1 record at Geneva's position; tests change the type or add a symbol to reach the
    // other branches of symbolForWaypoint.
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(record.get(), "waypoint_id", "LSGG");
    WaypointRecord::setInteger(record.get(), "waypoint_type", 1);
    WaypointRecord::setInteger(record.get(), "main_runway_orientation", orientation);
    WaypointRecord::setDouble(record.get(), "waypoint_latitude", 46.238);
    WaypointRecord::setDouble(record.get(), "waypoint_longitude", 6.109);
    return record;
}

// Pixels whose ink differs between two pictures of one size, the second
// read turned by a quarter clockwise when asked.
int inkDifferences(const UIImage* a, const UIImage* b, bool turnB)
{
    // Both pictures must be of one size, and square when the second is turned, because x and y
    // then change places. The runway symbols are drawn square.
    TestBitmap first(a->CGImage()), second(b->CGImage());
    const PixelProbe p = first.pixels(), q = second.pixels();
    const int w = p.width();
    int differences = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < w; ++x) {
            // A quarter clockwise sends the top left corner to the top right: for x = w - 1 and y
            // = 0 this reads the second picture at (0, 0).
            const Rgba other = turnB ? q.at(y, w - 1 - x) : q.at(x, y);
            // Only opacity counts, cut at about one half, so faint smoothed edges are not taken
            // for ink.
            differences += (p.at(x, y).a > 128) != (other.a > 128) ? 1 : 0;
        }
    return differences;
}

// The owner's symbols, as a person checks them:
// build/snapshots/aerodata-runway-symbols.png, the 19 symbols in order.
TEST(AirfieldSymbolsTest, AerodromeSymbolsTurnWithTheirRunway)
{
    BaseAutoreleasePool pool;
    WaypointCell::cacheSymbols();
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    const auto& symbols = owner->airfieldsSymbols();
    // An assertion that stops the test, because the comparisons below read these pictures without
    // checking them.
    for (const Ref<UIImage>& symbol : symbols)
        ASSERT_TRUE(symbol && symbol->CGImage());

    // Before the load no declination is known: the runway's own direction.
    EXPECT_EQ(owner->symbolForWaypoint(aerodrome(90).get()), symbols[10]);
    // Orientation 0 means no known runway direction and takes the separate picture at index 0, not
    // the symbol drawn at 0 degrees.
    EXPECT_EQ(owner->symbolForWaypoint(aerodrome(0).get()), symbols[0]);
    // The runway direction of 90 stays in the record, so this shows that the type decides and the
    // direction is ignored for a navaid.
    Ref<NSMutableDictionary> navaid = aerodrome(90);
    WaypointRecord::setInteger(navaid.get(), "waypoint_type", 12);
    EXPECT_EQ(owner->symbolForWaypoint(navaid.get()), WaypointCell::imageForType(12));
    Ref<NSMutableDictionary> own = aerodrome(90);
    Ref<UIImage> mine = UIImage::imageWithSize(CGSizeMake(3, 3));
    // The record is still an aerodrome with a direction, so its own picture has to win over the
    // runway symbol.
    own->setObject(mine, NSString::stringWithUTF8String("waypoint_symbol"));
    EXPECT_EQ(owner->symbolForWaypoint(own.get()), mine);

    // The 90-degree symbol is the unturned one turned a quarter clockwise.
    const int asIs = inkDifferences(symbols[10].get(), symbols[1].get(), false);
    const int turned = inkDifferences(symbols[10].get(), symbols[1].get(), true);
    EXPECT_GT(asIs, 40);
    // The turned comparison may keep some differences, since drawing at an angle does not hit
    // every pixel exactly, but fewer than a quarter of those without the turn. A turn the wrong
    // way would also have to pass here, so the symbol's shape matters.
    EXPECT_LT(turned * 4, asIs) << turned << " " << asIs;
    EXPECT_GT(inkDifferences(symbols[0].get(), symbols[1].get(), false), 10);

    // Each symbol is drawn at three times its size with a margin of 4 on every side, in two rows
    // of ten cells. Index 18 lands in column 8 of the second row.
    const double size = symbols[1]->size().width, cell = size * 3 + 8;
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(cell * 10, cell * 2), true, 1);
    CGContextRef context = UIGraphicsGetCurrentContext();
    // The symbols are transparent around their ink, so the sheet gets a white ground first.
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, CGRectMake(0, 0, cell * 10, cell * 2));
    for (int i = 0; i < POISelectorPaneController::kAirfieldSymbolCount; ++i)
        symbols[static_cast<std::size_t>(i)]->drawInRect(
            CGRectMake((i % 10) * cell + 4, (i / 10) * cell + 4, size * 3, size * 3));
    Ref<UIImage> sheet = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->writePNG(SnapshotFolder::path("aerodata-runway-symbols.png")));
}

TEST(AirfieldSymbolsTest, WaypointCellsShowTheOwnersSymbols)
{
    BaseAutoreleasePool pool;
    // Fetched before the provider is changed: its first creation makes it the provider itself, and
    // later that would push out the one set below.
    POISelectorPaneController* shared = POISelectorPaneController::sharedPOIDatabase();
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    Ref<WaypointCell> cell = makeRef<WaypointCell>(UITableViewCellStyleDefault, "waypoint");
    WaypointCell::setSymbolProvider(owner.get());
    cell->updateWithWaypoint(aerodrome(273).get(), nullptr);
    // The controller has loaded nothing, so there is no declination and 273 folds to 93, index 10.
    EXPECT_EQ(cell->icon()->image(), owner->airfieldsSymbols()[POISelectorPaneController::runwaySymbolIndex(273, 0)]);
    // The cells must not be left with the local controller, which is destroyed at the end of this
    // test.
    WaypointCell::setSymbolProvider(shared);
    cell->updateWithWaypoint(aerodrome(273).get(), nullptr);
    // Asks the shared controller for the expected symbol instead of working out an index, since
    // its declination depends on whether its databases have been loaded.
    EXPECT_EQ(cell->icon()->image(), shared->symbolForWaypoint(aerodrome(273).get()));
}

// Stands in for the map: the other overrides do nothing or answer an empty list, and only the
// flushes are counted.
class TileFlushCounter : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    void _flushCachedTiles() override { ++flushes; }
    int flushes = 0;
};

TEST(AirfieldSymbolsTest, MemoryWarningsFlushTheMapTilesAtMostOnceAMinute)
{
    ManualClock clock;
    // The controller reads the time through this shared clock, so the test can pass minutes
    // without waiting.
    PlatformClock::setCurrent(&clock);
    TileFlushCounter map;
    MovingMapWaypoints::setShared(&map);
    Ref<POISelectorPaneController> owner = makeRef<POISelectorPaneController>();
    std::vector<int> flushes;
    // The warnings come at 0, 30, 60, 61, 120 and 121.5 seconds. The first flushes; the one at 60
    // is exactly at the limit and does not; 61 does. The interval then counts from 61, so 120 is
    // too early and 121.5 flushes again.
    for (double wait : {0.0, 30.0, 30.0, 1.0, 59.0, 1.5}) {
        clock.advance(wait);
        owner->didReceiveMemoryWarning();
        flushes.push_back(map.flushes);
    }
    // The map and the clock are locals, so the shared pointers to them are cleared before they go
    // out of scope.
    MovingMapWaypoints::setShared(nullptr);
    PlatformClock::setCurrent(nullptr);
    EXPECT_EQ(flushes, (std::vector<int>{1, 1, 1, 2, 2, 3}));
}

TEST(POISelectorPaneTest, TheSelectorComesOverTheRootScreenAsAFormSheetOnATabletForItsOwner)
{
    const struct {
        UIDeviceProfile profile;
        UIModalPresentationStyle style;
    } cases[] = {{UIDeviceProfile::tablet(), UIModalPresentationFormSheet},
                 {UIDeviceProfile::phone(), UIModalPresentationFullScreen}};
    ScreenHarness harness;
    // Both rounds use the same shared selector, so the second also shows that the style of the
    // first does not stick.
    for (const auto& c : cases) {
        // The device is set before the opening, because the presentation style is chosen from it
        // at that moment.
        harness.useDevice(c.profile);
        auto root = makeRef<UIViewController>();
        harness.show(root);
        POISelectorPaneController* shown = POISelectorPaneController::presentPOISelectorPane();
        EXPECT_EQ(shown, POISelectorPaneController::sharedPOIDatabase());
        UITabBarController* selector = POISelectorPaneController::POISelector();
        EXPECT_EQ(root->presentedViewController(), selector);
        EXPECT_EQ(shown->modalController(), root.get());
        EXPECT_EQ(selector->modalPresentationStyle(), c.style);
        // Nearby first, then the search, each in a navigation stack of its own.
        ASSERT_EQ(selector->viewControllers().size(), 2u);
        auto* nearby = dynamic_cast<UINavigationController*>(selector->viewControllers()[0].get());
        auto* search = dynamic_cast<UINavigationController*>(selector->viewControllers()[1].get());
        ASSERT_NE(nearby, nullptr);
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(nearby->viewControllers()[0]->title()->text(), "Nearby");
        EXPECT_EQ(search->viewControllers()[0]->title()->text(), "Search");
        EXPECT_TRUE(selector->customizableViewControllers().empty());
        // Besides testing the close, this clears the recorded root, which is replaced by a new one
        // in the next round.
        shown->cancel(nullptr);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }

}

// Who the selection is made for: it keeps what it is given.
class RecordingOwner : public POISelectorOwner {
public:
    explicit RecordingOwner(bool closesFromTabBar) : tabBar_(closesFromTabBar) {}
    void takeSelectedWaypoint(Ref<NSMutableDictionary> waypoint, NSObject* sender) override
    {
        // Holds a reference to the record, so a test can still inspect it after the selector has
        // dropped its selection.
        taken.push_back(waypoint);
        // Plain pointers, meant only for comparison; they do not keep the sender alive.
        senders.push_back(sender);
    }
    bool closesFromTabBar() const override { return tabBar_; }
    std::vector<Ref<NSMutableDictionary>> taken;
    std::vector<NSObject*> senders;

private:
    bool tabBar_;
};

TEST(POISelectorPaneTest, ClosingDismissesFromThePresenterOrFromTheTabBarForInstruments)
{
    RecordingOwner instrument(true), planEditor(false);
    // Covers the ways through cancel: with a recorded presenter the owner's answer plays no part,
    // and without one it decides, a missing owner counting as yes.
    const struct {
        const char* what;
        POISelectorOwner* owner;
        bool fromPresenter;  // else from the root, as the phone's tab bar presents it
        bool dismissed;
    } cases[] = {
        {"a presenter is dismissed from", &planEditor, true, true},
        {"an instrument's selector leaves the tab bar", &instrument, false, true},
        {"without owner it leaves the tab bar", nullptr, false, true},
        {"another owner's selector is left to it", &planEditor, false, false},
    };
    ScreenHarness harness;
    Ref<POISelectorPaneController> selector = makeRef<POISelectorPaneController>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = makeRef<UIViewController>();
        harness.show(root);
        // Presented from the root in every case, even where no presenter is recorded, so that
        // cancel has to find the root through the key window.
        root->presentViewController(selector, false);
        selector->setModalController(c.fromPresenter ? root.get() : nullptr);
        selector->setOwner(c.owner);
        // A selection is set so that the check below sees it cleared, also in the case where the
        // selector stays on screen.
        selector->setSelectedWaypoint(NSMutableDictionary::dictionaryWithCapacity(1));
        selector->cancel(nullptr);
        EXPECT_EQ(root->presentedViewController() == nullptr, c.dismissed);
        EXPECT_EQ(selector->selectedWaypoint(), nullptr);
        EXPECT_EQ(selector->modalController(), nullptr);
        EXPECT_EQ(selector->owner(), c.owner);  // kept for the next opening
        // The case that leaves the selector up takes it down here, before this round's root is
        // released.
        if (root->presentedViewController())
            root->dismissViewControllerAnimated(false);
    }
    // Cancelling never hands over a record, although one was selected each time.
    EXPECT_TRUE(instrument.taken.empty());
    EXPECT_TRUE(planEditor.taken.empty());
}

TEST(POISelectorPaneTest, TheChoiceReachesTheOwnerAsACopyWithoutItsSymbolAndCloses)
{
    ScreenHarness harness;
    Ref<POISelectorPaneController> selector = makeRef<POISelectorPaneController>();
    RecordingOwner owner(true);
    selector->setOwner(&owner);
    auto root = makeRef<UIViewController>();
    harness.show(root);

    // Nothing selected: only closes.
    root->presentViewController(selector, false);
    // Has to be set before each opening: the previous close clears it.
    selector->setModalController(root.get());
    selector->select(nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(owner.taken.empty());

    Ref<NSMutableDictionary> chosen = NSMutableDictionary::dictionaryWithCapacity(4);
    WaypointRecord::setText(chosen.get(), "waypoint_id", "LSGG");
    WaypointRecord::setInteger(chosen.get(), "waypoint_type", 1);
    // The symbol is put in so that its removal from the copy can be seen.
    chosen->setObject(UIImage::imageWithSize(CGSizeMake(4, 4)), nsString("waypoint_symbol"));
    root->presentViewController(selector, false);
    selector->setModalController(root.get());
    selector->setSelectedWaypoint(chosen);
    selector->select(nullptr);
    ASSERT_EQ(owner.taken.size(), 1u);
    // Another object than the list's record, so changes the owner makes to its copy do not reach
    // the list.
    EXPECT_NE(owner.taken[0].get(), chosen.get());
    EXPECT_EQ(WaypointRecord::text(owner.taken[0].get(), "waypoint_id"), "LSGG");
    EXPECT_FALSE(WaypointRecord::has(owner.taken[0].get(), "waypoint_symbol"));
    EXPECT_TRUE(WaypointRecord::has(chosen.get(), "waypoint_symbol"));  // the list's record stays whole
    // select was called with a null sender: the owner is given the selector itself, not the
    // argument.
    EXPECT_EQ(owner.senders[0], selector.get());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(selector->selectedWaypoint(), nullptr);
}

}  // namespace
