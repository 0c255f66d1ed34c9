// AppContext: the application's services as a screen sees them, built once
// by start-up and handed to a new screen by its constructor, so that the
// screen reaches no other area's screen or singleton by itself. Tests build
// one over fakes.
//
// A service is a reference here; a new one is one more member, set where
// start-up builds the context.
#pragma once

#include "app/common/AppCommands.h"
#include "app/common/Units.h"

// The areas' models, known here by name only: a screen includes the model
// headers of the areas its own area may use.
class ActiveRoute;
class MapState;
class SensorsManager;
class WaypointDatabases;

struct AppContext {
    // The user's units and the settings behind them.
    const Units& units;
    // The waypoint, airspace and obstacle databases.
    WaypointDatabases& waypoints;
    // What the map shows: centre, scale, orientation, target.
    MapState& map;
    // The route being flown.
    ActiveRoute& route;
    // The sensor hub: its typed snapshot, sources and commands.
    SensorsManager& sensors;
    // What the screens ask of the areas they do not include.
    AppCommands commands;
};
