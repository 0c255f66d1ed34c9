#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"

// What the time log asks of its neighbours: the flight-tracking service of
// the online services, the identity texts of the default aircraft and the
// aerodrome database. The shell hands the current-flight time log the real
// ones; a function left out means the neighbour is absent (no tracking, no
// default aircraft, no aerodrome database).
struct TimeLogServices {
    // Flight tracking: the tracked aircraft (identifier, manufacturer, model, type).
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&)>
        setTrackedAircraft;
    // Makes the flight current; whether the user is signed in to the online services.
    std::function<bool(const std::string& flightID)> startTrackedFlight;
    // Ends the tracked flight, when there is one.
    std::function<void()> closeTrackedFlight;
    std::function<bool()> isTrackingEnabled;

    // The default aircraft's identifier, manufacturer and ATC type texts.
    struct AircraftTexts {
        std::string identifier, manufacturer, atcType;
    };
    std::function<AircraftTexts()> defaultAircraft;

    // The aerodrome record of an identifier, nil when the database has none.
    std::function<Ref<NSDictionary>(const std::string& identifier)> findAirportWithIdent;
};
