// A context over services of the test's own (header only): new waypoint
// databases, map state and active route, the sensor hub the test gives and
// the shared units. Unlike ServicesContext it makes no shared service, so
// nothing of the application's (a sensor hub and its timers) outlives the
// test. The commands are empty until the test fills them in.
#pragma once

#include "app/aerodata/WaypointDatabases.h"
#include "app/common/AppContext.h"
#include "app/common/Units.h"
#include "app/map/MapState.h"
#include "app/navplan/ActiveRoute.h"
#include "app/sensors/SensorsManager.h"

struct OwnServicesContext {
    explicit OwnServicesContext(SensorsManager& sensors)
        : context {Units::sharedUnits(), *databases, *map, *route, sensors, AppCommands {}}
    {
    }
    OwnServicesContext(const OwnServicesContext&) = delete;
    OwnServicesContext& operator=(const OwnServicesContext&) = delete;

    Ref<WaypointDatabases> databases = makeRef<WaypointDatabases>();
    Ref<MapState> map = makeRef<MapState>();
    Ref<ActiveRoute> route = makeRef<ActiveRoute>();
    AppContext context;
};
