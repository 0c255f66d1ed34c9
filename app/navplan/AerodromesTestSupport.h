// A small aerodrome database for the tests of the flight log (header only,
// not part of the library): the given waypoints in a database file of the
// simulated device, loaded by waypoint databases of their own.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/aerodata/AirportsDatabase.h"
#include "app/aerodata/WaypointDatabases.h"
#include "pelindor/aerodata/WaypointDatabaseTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePaths.h"

class TestAerodromes {
public:
    TestAerodromes(TemporaryDevice& device, std::initializer_list<TestWaypoint> waypoints)
    {
        device.useOwnResources();
        const std::string folder = device.root() + "/waypoints";
        std::filesystem::create_directories(folder);
        StoragePaths::setWaypointsPath(BaseString::stringWithCString(folder.c_str()));
        {
            TestWaypointDatabase world(folder + "/waypoints.db");
            for (const TestWaypoint& waypoint : waypoints)
                world.add(waypoint);
        }
        owner_->loadDatabase();
    }
    ~TestAerodromes() { StoragePaths::setWaypointsPath(nullptr); }
    TestAerodromes(const TestAerodromes&) = delete;
    TestAerodromes& operator=(const TestAerodromes&) = delete;

    AirportsDatabase* database() const { return airports_.get(); }
    WaypointDatabases& databases() const { return *owner_; }

private:
    BaseAutoreleasePool pool_;
    Ref<WaypointDatabases> owner_ = makeRef<WaypointDatabases>();
    Ref<AirportsDatabase> airports_ = makeRef<AirportsDatabase>(owner_.get());
};
