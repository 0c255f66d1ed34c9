// UserWaypointEditors: the user waypoint editor as the user waypoints screen
// and the map open it, over the context's units, the shared store and
// countries, and the aircraft's position from the sensors' snapshot.
#pragma once

#include "app/aerodata/CustomWaypoint.h"
#include "app/common/AppContext.h"
#include "platform/foundation/NSDictionary.h"

class UserWaypointEditors {
public:
    // The user waypoints screen's rows open the editor (once, for the life of the process).
    static void install(const AppContext& context);
    static CustomWaypoint::Services services(const AppContext& context);
    // The map's modal editor over a copy of the point it offers; Done
    // hands the stored row to the map.
    static Ref<UIViewController> mapEditor(const AppContext& context, const NSDictionary* waypoint);
};
