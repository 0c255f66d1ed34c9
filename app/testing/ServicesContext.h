// The application's own services as the context a screen under test is
// handed (header only): the shared units, waypoint databases, map state,
// active route and sensor hub, the very ones start-up hands the screens. The
// commands are left empty, each an action the screen leaves out: start-up
// wires them to the areas above these, which a test of a screen does not
// link. A test that needs a command gives the harness a context of its own.
//
// Only the tests of an area that links every area of these services include
// it; ScreenHarness hands it out when the test gave no context of its own.
#pragma once

#include "app/aerodata/WaypointDatabases.h"
#include "app/common/AppContext.h"
#include "app/common/Units.h"
#include "app/map/MapState.h"
#include "app/navplan/ActiveRoute.h"
#include "app/sensors/SensorsManager.h"

class ServicesContext {
public:
    static AppContext context()
    {
        return AppContext{Units::sharedUnits(),         *WaypointDatabases::sharedDatabases(),
                          *MapState::sharedState(),     *ActiveRoute::sharedRoute(),
                          *SensorsManager::sharedManager(), AppCommands{}};
    }
};
