#include "app/aerodata/AirportsDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/aerodata/AircraftPosition.h"
#include "app/aerodata/MovingMapWaypoints.h"
#include "app/aerodata/POISelectorPaneController.h"
#include "app/aerodata/WaypointDatabases.h"
#include "app/aerodata/WaypointRecord.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Degrees of latitude for a distance on the sphere of the lookups.
double degreesNorth(double metres) { return metres / 6372797.560856 * 180 / M_PI; }

constexpr double kLatitude = 43.6584, kLongitude = 7.2159;

// A map whose nearby list the test sets.
class ListMap : public MovingMapWaypoints {
public:
    Ref<NSArray> cachedNearbyWaypoints() override { return list; }
    void setCachedNearbyWaypoints(Ref<NSArray> waypoints) override { list = std::move(waypoints); }
    void sortVisibleWaypoints() override {}
    void notifyOnUpdates() override {}
    void reloadWaypoints(Ref<NSArray>) override {}
    Ref<NSArray> list = NSMutableArray::arrayWithCapacity(0);
};

class AirportsDatabaseTest : public ::testing::Test {
protected:
    AirportsDatabaseTest()
    {
        device_.useOwnResources();
        const std::string folder = device_.root() + "/waypoints";
        std::filesystem::create_directories(folder);
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.c_str()));
        {
            TestWaypointDatabase world(folder + "/waypoints.db");
            world.add({"LFMN", 1, kLatitude, kLongitude, false, "Nice"})
                .add({"LFMD", 1, 43.5420, 6.9533, false, "Cannes"})
                .add({"HELI", 4, kLatitude + degreesNorth(5000), kLongitude})
                .add({"NICE", 12, kLatitude + degreesNorth(1500), kLongitude});
        }
        owner_->loadDatabase();
        MovingMapWaypoints::setShared(&map_);
    }
    ~AirportsDatabaseTest() override
    {
        MovingMapWaypoints::setShared(nullptr);
        AircraftPosition::setSource(nullptr);
        StoragePaths::setWaypointsPath(nullptr);
    }
    void aircraftNorthOfNice(double metres)
    {
        AircraftPosition::setSource([metres](double& latitude, double& longitude, double& accuracy) {
            latitude = kLatitude + degreesNorth(metres);
            longitude = kLongitude;
            accuracy = 5;
            return true;
        });
    }
    static std::string idOf(const Ref<NSMutableDictionary>& record)
    {
        return record ? WaypointRecord::text(record.get(), "waypoint_id") : "nil";
    }

    BaseAutoreleasePool pool_;
    TemporaryDevice device_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
    ListMap map_;
    Ref<AirportsDatabase> airports_ = makeRef<AirportsDatabase>(owner_.get());
};

TEST_F(AirportsDatabaseTest, TheAirfieldUnderTheAircraftIsTheNearestWithinTwoAndAHalfMiles)
{
    const struct {
        double metresNorth;
        const char* expected;
    } cases[] = {{0, "LFMN"}, {2000, "LFMN"}, {4400, "HELI"}, {5000, "HELI"}, {-5000, "nil"}, {12000, "nil"}};
    for (const auto& c : cases) {
        aircraftNorthOfNice(c.metresNorth);
        EXPECT_EQ(idOf(airports_->findAirportAtCurrentPosition()), c.expected) << c.metresNorth;
    }
}

TEST_F(AirportsDatabaseTest, TheMapsListAnswersTheNearestAerodromeAndLandingArea)
{
    aircraftNorthOfNice(4000);  // the heliport 1 km away, the aerodrome 4 km
    EXPECT_EQ(idOf(airports_->findNearestLandingArea()), "nil");  // the map has nothing yet
    Ref<NSMutableArray> nearby = NSMutableArray::arrayWithCapacity(4);
    owner_->addNearbyWaypoints(nearby.get(), kLongitude, kLatitude, 30);
    map_.setCachedNearbyWaypoints(nearby);
    EXPECT_EQ(idOf(airports_->findNearestLandingArea()), "HELI");
    EXPECT_EQ(idOf(airports_->findNearestAirportAtCurrentPosition()), "LFMN");
    aircraftNorthOfNice(-6000);  // out of range of the aerodrome, but still the nearest landing area
    EXPECT_EQ(idOf(airports_->findNearestAirportAtCurrentPosition()), "nil");
    EXPECT_EQ(idOf(airports_->findNearestLandingArea()), "LFMN");
}

TEST_F(AirportsDatabaseTest, AnAerodromeFoundOnceIsRemembered)
{
    Ref<NSMutableDictionary> first = airports_->findAirportWithIdent("LFMD");
    ASSERT_EQ(idOf(first), "LFMD");
    // The flight log and its location editor show the aerodrome's name and elevation.
    EXPECT_EQ(WaypointRecord::text(first.get(), "waypoint_name"), "Cannes");
    EXPECT_EQ(WaypointRecord::integer(first.get(), "waypoint_elevation"), 1000);
    EXPECT_EQ(idOf(airports_->findAirportWithIdent("NICE")), "nil");  // a navaid
    // A user edit afterwards does not reach the remembered record.
    TestWaypointDatabase(POISelectorPaneController::backupPath())
        .add({"LFMD", 1, 43.55, 6.96, true, "Cannes (mine)"});
    Ref<NSMutableDictionary> again = airports_->findAirportWithIdent("LFMD");
    EXPECT_EQ(again.get(), first.get());
    EXPECT_DOUBLE_EQ(WaypointRecord::number(again.get(), "waypoint_latitude"), 43.542);
    EXPECT_DOUBLE_EQ(WaypointRecord::number(makeRef<AirportsDatabase>(owner_.get())->findAirportWithIdent("LFMD").get(),
                                            "waypoint_latitude"),
                     43.55);
}

}  // namespace
