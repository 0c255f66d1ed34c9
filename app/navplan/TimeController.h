#pragma once

#include <mutex>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// The times of the current flight: its block-off date (set while a flight is
// in progress) and the texts of flight dates and times. Thread-safe.
class TimeController : public NSObject {
public:
    // The controller of the current flight, created on first use.
    static TimeController* currentFlightSharedTimerController();

    // Nil while no flight is in progress.
    Ref<NSDate> blockOffDate() const;
    void setBlockOffDate(Ref<NSDate> date);
    // Clears the current flight's times and events.
    void resetTimeAndEvents();

    // Seconds since 1970 in the short date style ("5/4/13"); "-" for none.
    static std::string formatFlightDate(const NSNumber* seconds);
    // "%02i:%02i UTC" of the UTC time; "-" for none or a time not after 1970.
    static std::string formatFlightTime(const NSNumber* seconds);

private:
    TimeController() = default;

    mutable std::mutex mutex_;
    Ref<NSDate> blockOffDate_;
};
