#pragma once

#include <functional>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// What the flight recorder asks of the current flight's time controller: the
// block-off date of the flight in progress, and how flight dates and times
// read. Held as functions so that the recorder can be given the time
// controller's, and tests their own.
struct FlightRecorderTimes {
    // The block-off date of the flight in progress, nil when none is.
    std::function<Ref<NSDate>()> blockOffDate;
    // Seconds since 1970 as the date in the platform's short date style.
    std::function<Ref<NSString>(double seconds)> formatFlightDate;
    // Seconds since 1970 as "%02i:%02i UTC" of the UTC time; "-" when not positive.
    std::function<Ref<NSString>(double seconds)> formatFlightTime;

    // Without a time controller: no flight in progress (only manual
    // recordings), dates and times formatted as the time controller formats them.
    static FlightRecorderTimes withoutFlight();
    // The times given, any left out taken from withoutFlight.
    static FlightRecorderTimes completed(FlightRecorderTimes times);

    // The current flight's times as the time controller installed them
    // (withoutFlight until it does): functions that ask the installed ones
    // at each call, from any thread.
    static FlightRecorderTimes currentFlight();
    // Installs the time controller's functions (completed); an empty set
    // goes back to withoutFlight.
    static void setCurrentFlight(FlightRecorderTimes times);
};
