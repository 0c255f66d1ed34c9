#include "platform/foundation/NSDate.h"

#include <functional>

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
