#pragma once

#include <functional>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// What the flight recorder and its screens ask of the current flight's time
// controller: the block-off date of the flight in progress, how flight dates
// and times read, and clearing the flight's times and events. Held as functions so that the recorder can be given the time
// controller's, and tests their own.
struct FlightRecorderTimes {
    // The block-off date of the flight in progress, nil when none is.
    std::function<Ref<NSDate>()> blockOffDate;
    // Seconds since 1970 as the date in the platform's short date style.
    std::function<Ref<NSString>(double seconds)> formatFlightDate;
    // Seconds since 1970 as "%02i:%02i UTC" of the UTC time; "-" when not positive.
    std::function<Ref<NSString>(double seconds)> formatFlightTime;
    // Clears the current flight's times and events (a replay starts from a
    // clean time log); does nothing without a time controller.
    std::function<void()> resetTimeAndEvents;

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
