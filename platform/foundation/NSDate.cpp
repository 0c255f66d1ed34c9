#include "platform/foundation/NSDate.h"

#include <cstdio>
#include <functional>

#include "platform/foundation/CivilTime.h"

#include "platform/foundation/PlatformClock.h"

NSDate::NSDate(double seconds) : seconds_(seconds) {}

Ref<NSDate> NSDate::dateWithTimeIntervalSince1970(double seconds)
{
    return Ref<NSDate>(new NSDate(seconds));
}

Ref<NSDate> NSDate::dateWithTimeIntervalSinceNow(double seconds)
{
    return dateWithTimeIntervalSince1970(PlatformClock::current().wallSeconds() + seconds);
}

bool NSDate::isEqual(const NSObject* other) const
{
    const auto* date = dynamic_cast<const NSDate*>(other);
    return date && date->seconds_ == seconds_;
}

std::size_t NSDate::hash() const
{
    return std::hash<double>{}(seconds_);
}

std::string NSDate::description() const
{
    const CivilTime time = CivilTime::at(seconds_, 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02d-%02d %02d:%02d:%02d +0000", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}
