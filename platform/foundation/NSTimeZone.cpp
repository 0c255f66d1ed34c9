#include "platform/foundation/NSTimeZone.h"

#include <cmath>
#include <ctime>

NSTimeZone::NSTimeZone(bool system, long offset) : system_(system), offset_(offset) {}

Ref<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(long seconds)
{
    return Ref<NSTimeZone>(new NSTimeZone(false, seconds));
}

Ref<NSTimeZone> NSTimeZone::timeZoneWithAbbreviation(const std::string& abbreviation)
{
    if (abbreviation == "UTC" || abbreviation == "GMT")
        return timeZoneForSecondsFromGMT(0);
    return nullptr;
}

Ref<NSTimeZone> NSTimeZone::systemTimeZone()
{
    return Ref<NSTimeZone>(new NSTimeZone(true, 0));
}

long NSTimeZone::secondsFromGMTForDate(const NSDate* date) const
{
    return secondsFromGMTAt(date ? date->timeIntervalSince1970() : 0);
}

long NSTimeZone::secondsFromGMTAt(double secondsSince1970) const
{
    if (!system_)
        return offset_;
    const auto moment = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm local{};
    if (!localtime_r(&moment, &local))
        return 0;
    return local.tm_gmtoff;
}
