#pragma once

#include <functional>
#include <string>

class AirportsDatabase;

// What the time log asks of its neighbours: the flight-tracking service of
// the online services and the aerodrome database. The shell hands the
// current-flight time log the real tracking service; a tracking function
// left out means there is none. Without a database of its own the time log
// asks the shared one.
struct TimeLogServices {
    // Flight tracking: the tracked aircraft (identifier, manufacturer, model, type).
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)>
        setTrackedAircraft;
    // Makes the flight current; whether the user is signed in to the online services.
    std::function<bool(const std::string& flightID)> startTrackedFlight;
    // Ends the tracked flight, when there is one.
    std::function<void()> closeTrackedFlight;
    std::function<bool()> isTrackingEnabled;

    // Where aerodrome identifiers are resolved (borrowed); null for the shared database.
    AirportsDatabase* airports = nullptr;
};
