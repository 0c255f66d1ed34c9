#include "app/aerodata/OpenAirManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/AirspaceClassFilter.h"
#include "pelindor/aerodata/AirspaceDatabaseTestSupport.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

Ref<NSData> data(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

// The map's side of the list: its redraws and its zone refreshes.
class ZonesMap : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return NSMutableArray::arrayWithCapacity(0); }
    void setCachedNearbyWaypoints(Ref<NSArray>) override {}
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override { ++redraws; }
    void findNearbyZones() override { ++zoneRefreshes; }
    int redraws = 0, zoneRefreshes = 0;
};

using Zone = std::pair<std::string, std::string>;  // name, source

std::set<Zone> zonesOf(const NSArray* zones)
{
    std::set<Zone> found;
    for (std::size_t i = 0; i < zones->count(); ++i) {
        auto* zone = dynamic_cast<NSDictionary*>(zones->objectAtIndex(i).get());
        found.insert({WaypointRecord::text(zone, "zone_name"), WaypointRecord::text(zone, "zone_source")});
    }
    return found;
}

std::set<std::string> namesOf(const NSArray* zones)
{
    std::set<std::string> names;
    for (const Zone& zone : zonesOf(zones))
        names.insert(zone.first);
    return names;
}

constexpr char kAlps[] =
    "* two zones\r\n"
    "AC D\r\nAN ALPHA CTR\r\nAL SFC\r\nAH 2500ft\r\n"
    "DP 46:00:00 N 007:00:00 E\r\nDP 46:00:00 N 007:10:00 E\r\nDP 46:10:00 N 007:10:00 E\r\n"
    "AC R\r\nAN BRAVO\r\nAL 1000ft\r\nAH FL 65\r\n"
    "V X=46:05:00 N 007:05:00 E\r\nDC 2\r\n";

constexpr char kMontBlanc[] =
    "TITLE=MONT BLANC\r\nTYPE=CTA/CTR\r\nBASE=SFC\r\nTOPS=FL 95\r\n"
    "POINT=N455000 E0065000\r\nPOINT=N455000 E0070000\r\nPOINT=N460000 E0070000\r\n";

class OpenAirManagerTest : public ::testing::Test {
protected:
    OpenAirManagerTest()
    {
        MovingMapWaypoints::setShared(&map);
        const auto square = [](double lon, double lat) { return squareOutline(lon - 0.1, lat - 0.1, lon + 0.1, lat + 0.1); };
        TestAirspaceDatabase(builtInPath())
            .add(TestZone("BUILT-IN C", square(7.0, 46.0)).withClass(3).withAltitudes(0, 1000))  // id 1
            .add(TestZone("BUILT-IN D HIGH", square(7.2, 46.2)).withClass(4).withAltitudes(5000, 9000))
            .add(TestZone("GLIDER PROHIBITED", square(7.1, 46.1)).withClass(19).withAltitudes(0, 3000))
            .add(TestZone("TMZ", square(7.1, 46.1)).withClass(21).withAltitudes(0, 3000))
            .add(TestZone("EAST AT 60", square(9.9, 60.0)).withClass(3))
            .add(TestZone("TOO FAR EAST AT 60", square(10.3, 60.0)).withClass(3))
            .add(TestZone("WEST OF 180", square(-179.5, -17.0)).withClass(3));
        // The user database's zone has id 1 too.
        TestAirspaceDatabase(userPath()).add(
            TestZone("USER C", square(7.0, 46.0)).withClass(3).withAltitudes(0, 3000).withTag("Earlier"));
        user = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(nsString(userPath()));
        defaults = NSUserDefaults::defaultsWithFile(device.root() + "/defaults.plist");
    }
    ~OpenAirManagerTest() override { MovingMapWaypoints::setShared(nullptr); }

    std::string builtInPath() const { return device.root() + "/airspaces.db"; }
    std::string userPath() const { return device.root() + "/UserDatabase.sql"; }
    Ref<OpenAirManager> makeManager()
    {
        Ref<SQLWrapperObjC> database = user;
        return Ref<OpenAirManager>(new OpenAirManager(defaults, builtInPath(), [database] { return database; }));
    }
    void setDefault(const char* key, long long value) { defaults->setObject(NSNumber::numberWithLongLong(value), nsString(key)); }
    std::vector<std::string> userZoneNames()
    {
        Ref<NSMutableArray> rows = NSMutableArray::arrayWithCapacity(4);
        EXPECT_TRUE(user->executeQuery(nsString("SELECT zone_name FROM zones ORDER BY id;").get(), rows.get()));
        std::vector<std::string> names;
        for (std::size_t i = 0; i < rows->count(); ++i)
            names.push_back(WaypointRecord::text(dynamic_cast<NSDictionary*>(rows->objectAtIndex(i).get()), "zone_name"));
        return names;
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    ZonesMap map;
    Ref<SQLWrapperObjC> user;
    Ref<NSUserDefaults> defaults;
};

TEST_F(OpenAirManagerTest, ListsTheZonesAroundTheCentreFromBothDatabases)
{
    setDefault("zonesFilteredMask", 0xffffffff);
    setDefault("zonesAlt", -1);
    Ref<OpenAirManager> manager = makeManager();
    // The same id in two databases: two zones.
    manager->updateZonesCacheForLon(7.0, 46.0);
    EXPECT_EQ(zonesOf(manager->cachedZones().get()),
              (std::set<Zone> {{"BUILT-IN C", "0"}, {"BUILT-IN D HIGH", "0"}, {"GLIDER PROHIBITED", "0"},
                               {"TMZ", "0"}, {"USER C", "1"}}));
    struct Case {
        double longitude, latitude;
        std::set<std::string> names;
    } const cases[] = {
        {7.0, 60.0, {"EAST AT 60"}},  // 1.5 / cos 60° = 3° each side
        {179.5, -17.0, {"WEST OF 180"}},  // the area goes on past 180
        {0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        manager->updateZonesCacheForLon(c.longitude, c.latitude);
        EXPECT_EQ(namesOf(manager->cachedZones().get()), c.names) << c.longitude << " " << c.latitude;
    }
}

TEST_F(OpenAirManagerTest, FiltersByClassAndAltitudeAndRedrawsOnChange)
{
    setDefault("zonesFilteredMask", static_cast<long long>((1u << 3) | (1u << 4) | (1u << 19)));
    setDefault("zonesAlt", 0);
    Ref<OpenAirManager> manager = makeManager();
    manager->updateZonesCacheForLon(7.0, 46.0);
    // Automatic with no altitude yet: -1000 to 1000 ft; glider prohibited
    // zones pass this list.
    EXPECT_EQ(namesOf(manager->filteredZones().get()), (std::set<std::string> {"BUILT-IN C", "USER C", "GLIDER PROHIBITED"}));
    EXPECT_EQ(map.redraws, 1);
    manager->updateFilteredZones();
    EXPECT_EQ(map.redraws, 1);  // unchanged: no redraw

    struct Step {
        int altitude;
        uint32_t mask;
        int autoAltitude;
        std::set<std::string> names;
        int redraws;
    } const steps[] = {
        {6000, (1u << 3) | (1u << 4), 0, {"BUILT-IN D HIGH"}, 2},
        {3000, (1u << 3) | (1u << 4) | AirspaceClassFilter::kUpToAltitudeBit, 0, {"BUILT-IN C", "USER C"}, 3},
        {4000, (1u << 4) | AirspaceClassFilter::kUpToAltitudeBit, 0, {"BUILT-IN D HIGH"}, 4},
        {0, 1u << 4, 6500, {"BUILT-IN D HIGH"}, 4},
        {0, 1u << 21, 3500, {"TMZ"}, 5},
        {-1, 1u << 3, 0, {"BUILT-IN C", "USER C"}, 6},
    };
    for (const Step& step : steps) {
        manager->setFilterAltitude(step.altitude, step.mask);
        manager->setAutoAltitude(step.autoAltitude);
        manager->updateFilteredZones();
        EXPECT_EQ(namesOf(manager->filteredZones().get()), step.names) << step.altitude;
        EXPECT_EQ(map.redraws, step.redraws) << step.altitude;
    }
    EXPECT_EQ(manager->filteredAltitude(), -1);
    EXPECT_EQ(manager->fileredMask(), 1u << 3);
    // A reload empties the previous list, so the map draws again.
    manager->updateZonesCacheForLon(7.0, 46.0);
    EXPECT_EQ(map.redraws, 7);
}

TEST_F(OpenAirManagerTest, WritesTheOneDefaultMaskAndLeavesTheBuiltInDatabaseWhenTheUserOneIsActive)
{
    Ref<OpenAirManager> manager = makeManager();
    EXPECT_EQ(manager->fileredMask(), AirspaceClassFilter::kDefaultMask);
    auto* stored = dynamic_cast<NSNumber*>(defaults->objectForKey(nsString("zonesFilteredMask").get()).get());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->longLongValue(), static_cast<long long>(AirspaceClassFilter::kDefaultMask));
    EXPECT_NE(defaults->objectForKey(nsString("zonesAlt").get()), nullptr);

    setDefault("zonesAlt", -1);
    setDefault("activeDB", 1);
    Ref<OpenAirManager> userOnly = makeManager();
    userOnly->updateZonesCacheForLon(7.0, 46.0);
    EXPECT_EQ(zonesOf(userOnly->cachedZones().get()), (std::set<Zone> {{"USER C", "1"}}));
}

TEST_F(OpenAirManagerTest, ImportsListsAndDeletesUserFilesByTag)
{
    setDefault("zonesFilteredMask", 0xffffff);
    setDefault("zonesAlt", -1);
    Ref<OpenAirManager> manager = makeManager();
    Ref<NSString> message;
    ASSERT_TRUE(manager->importItem(data(kAlps).get(), nsString("Alps.txt").get(), &message)) << (message ? message->text() : "");
    EXPECT_TRUE(std::filesystem::exists(DeviceHome::temporaryPath() + "/import.aspc"));
    ASSERT_TRUE(manager->importItem(data(kMontBlanc).get(), nsString("Mont Blanc's.air").get(), &message));
    EXPECT_EQ(map.zoneRefreshes, 2);

    Ref<NSArray> files = manager->availableVirtualFiles();
    ASSERT_EQ(files->count(), 3u);
    struct Entry {
        const char *name, *id, *description;
    } const expected[] = {
        {"Alps", "Alps.airspaces", "2 airspaces"},
        {"Earlier", "Earlier.airspaces", "1 airspace"},
        {"Mont Blanc's", "Mont%20Blanc%27s.airspaces", "1 airspace"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        auto* file = dynamic_cast<NSDictionary*>(files->objectAtIndex(i).get());
        EXPECT_EQ(WaypointRecord::text(file, "file_name"), expected[i].name);
        EXPECT_EQ(WaypointRecord::text(file, "file_id"), expected[i].id);
        EXPECT_EQ(WaypointRecord::text(file, "file_description"), expected[i].description);
        EXPECT_EQ(manager->virtualItemForID(nsString(expected[i].id).get()), nullptr);
    }
    // The imported zones are the map's too, from the user database.
    manager->updateZonesCacheForLon(7.0, 46.0);
    EXPECT_TRUE(zonesOf(manager->cachedZones().get()).count({"ALPHA CTR", "1"}));
    EXPECT_TRUE(zonesOf(manager->cachedZones().get()).count({"MONT BLANC", "1"}));
    Ref<NSMutableArray> countries = NSMutableArray::arrayWithCapacity(2);
    ASSERT_TRUE(user->executeQuery(
        nsString("SELECT DISTINCT zone_country FROM zones WHERE custom=1 AND user_tag<>'Earlier';").get(),
        countries.get()));
    ASSERT_EQ(countries->count(), 1u);
    EXPECT_EQ(WaypointRecord::text(dynamic_cast<NSDictionary*>(countries->objectAtIndex(0).get()), "zone_country"),
              "import");

    // Deleting a tag with a quote removes that file only.
    ASSERT_TRUE(manager->deleteVirtualItemWithID(nsString("Mont%20Blanc%27s.airspaces").get()));
    EXPECT_EQ(userZoneNames(), (std::vector<std::string> {"USER C", "ALPHA CTR", "BRAVO"}));
    ASSERT_TRUE(manager->deleteVirtualItemWithID(nsString("Alps.airspaces").get()));
    EXPECT_EQ(userZoneNames(), (std::vector<std::string> {"USER C"}));
    EXPECT_EQ(map.zoneRefreshes, 4);
    EXPECT_EQ(manager->availableVirtualFiles()->count(), 1u);
}

TEST_F(OpenAirManagerTest, RefusedImportsWriteNothing)
{
    Ref<OpenAirManager> manager = makeManager();
    const std::string badArc = std::string(kAlps) + "AC Q\r\nAN CHARLIE\r\nAL SFC\r\nAH 3000ft\r\nDA 5,90\r\n";
    struct Case {
        const char* fileName;
        std::string content;
        bool hasData;
        const char* message;
    } const cases[] = {
        {"Alps.TXT", kAlps, true, "Unable to determine file format"},
        {"Alps", kAlps, true, "Unable to determine file format"},
        {"Alps.txt", badArc, true, "Parse error at line 19"},
        {"Alps.txt", "", false, "Invalid file."},
    };
    for (const Case& c : cases) {
        Ref<NSString> message;
        EXPECT_FALSE(manager->importItem(c.hasData ? data(c.content).get() : nullptr, nsString(c.fileName).get(), &message))
            << c.fileName;
        ASSERT_TRUE(message) << c.fileName;
        EXPECT_EQ(message->text(), c.message) << c.fileName;
    }
    EXPECT_EQ(userZoneNames(), (std::vector<std::string> {"USER C"}));
    EXPECT_EQ(map.zoneRefreshes, 0);
}

} // namespace
