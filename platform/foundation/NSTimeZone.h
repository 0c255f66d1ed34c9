#pragma once

#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// A time zone: a fixed offset from UTC, or the system's own zone, whose
// offset at a date (daylight saving included) comes from the C library.
class NSTimeZone : public NSObject {
public:
    static Ref<NSTimeZone> timeZoneForSecondsFromGMT(long seconds);
    static Ref<NSTimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);  // "UTC", "GMT"; nil otherwise
    static Ref<NSTimeZone> systemTimeZone();

    long secondsFromGMTForDate(const NSDate* date) const;
    long secondsFromGMTAt(double secondsSince1970) const;

private:
    explicit NSTimeZone(bool system, long offset);

    const bool system_;
    const long offset_;
};
