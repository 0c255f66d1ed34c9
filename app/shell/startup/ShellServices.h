// ShellServices: the one place where start-up wires the areas of the
// application together. It builds the AppContext (the services, and the
// commands the screens ask of the areas they do not include), hands its
// commands to the screens that still take them through hooks of their own,
// installs what other areas ask of the ones above them (the downloads'
// keep-awake, the form cells' flight-plan field checks, the cell layouts
// loaded by name, the issue report's memory and sensors parts), and gives the
// application delegate its services.
#pragma once

#include <functional>

#include "app/common/AppContext.h"
#include "app/navplan/TimeLogServices.h"
#include "app/shell/startup/VarnelAppDelegate.h"

class FlightTracking;

class ShellServices {
public:
    // Builds the context and installs it, with `desktopSync` following the
    // settings screen's desktop-sync switch once it has stored and
    // synchronised the setting. A later call replaces what an earlier one
    // installed; the context lives until then.
    static const AppContext& install(std::function<void(bool enabled)> desktopSync);

    // The application delegate's own: the document importers, the waypoint
    // databases' load, the sensor hub, the flight controller, the approach
    // charts; with the online services started, the time log's flight
    // tracking and their end at termination.
    static VarnelAppDelegate::Services delegateServices();
    // The time log's hooks over the tracker: the aircraft described and the
    // flight started at block-off, the flight closed when the times are reset.
    static TimeLogServices flightTracking(FlightTracking* tracker);
};
