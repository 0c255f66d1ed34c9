#include "app/navplan/TimeController.h"

#include <cmath>
#include <cstdio>

#include "platform/foundation/NSDateFormatter.h"

TimeController* TimeController::currentFlightSharedTimerController()
{
    // Never released: any thread may ask until the process ends.
    static TimeController* const shared = [] {
        auto* controller = new TimeController();
        controller->retain();
        return controller;
    }();
    return shared;
}

Ref<NSDate> TimeController::blockOffDate() const
{
    std::lock_guard lock(mutex_);
    return blockOffDate_;
}

void TimeController::setBlockOffDate(Ref<NSDate> date)
{
    std::lock_guard lock(mutex_);
    blockOffDate_ = std::move(date);
}

void TimeController::resetTimeAndEvents()
{
    setBlockOffDate(nullptr);
}

std::string TimeController::formatFlightDate(const NSNumber* seconds)
{
    if (!seconds)
        return "-";
    auto formatter = makeRef<NSDateFormatter>();
    formatter->setDateStyle(NSDateFormatterShortStyle);
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(seconds->doubleValue()).get())->text();
}

std::string TimeController::formatFlightTime(const NSNumber* seconds)
{
    if (!seconds || seconds->doubleValue() <= 0)
        return "-";
    const long long whole = static_cast<long long>(std::floor(seconds->doubleValue()));
    const long long ofDay = whole % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02i:%02i UTC", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay % 3600 / 60));
    return text;
}
