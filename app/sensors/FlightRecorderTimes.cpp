#include "app/sensors/FlightRecorderTimes.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/foundation/CivilTime.h"
#include "platform/foundation/NSDateFormatter.h"

FlightRecorderTimes FlightRecorderTimes::withoutFlight()
{
    FlightRecorderTimes times;
    times.blockOffDate = [] { return Ref<NSDate>(); };
    times.formatFlightDate = [](double seconds) {
        const auto formatter = makeRef<NSDateFormatter>();
        formatter->setDateStyle(NSDateFormatterShortStyle);
        return formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(seconds).get());
    };
    times.formatFlightTime = [](double seconds) {
        if (!(seconds > 0))
            return NSString::stringWithUTF8String("-");
        const CivilTime time = CivilTime::at(seconds, 0);
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d UTC", time.hour, time.minute);
        return NSString::stringWithUTF8String(text);
    };
    times.resetTimeAndEvents = [] {};
    return times;
}

FlightRecorderTimes FlightRecorderTimes::completed(FlightRecorderTimes times)
{
    const FlightRecorderTimes standalone = withoutFlight();
    if (!times.blockOffDate)
        times.blockOffDate = standalone.blockOffDate;
    if (!times.formatFlightDate)
        times.formatFlightDate = standalone.formatFlightDate;
    if (!times.formatFlightTime)
        times.formatFlightTime = standalone.formatFlightTime;
    if (!times.resetTimeAndEvents)
        times.resetTimeAndEvents = standalone.resetTimeAndEvents;
    return times;
}

namespace {

std::mutex installedLock;

std::shared_ptr<const FlightRecorderTimes>& installedTimes()
{
    static std::shared_ptr<const FlightRecorderTimes> installed =
        std::make_shared<const FlightRecorderTimes>(FlightRecorderTimes::withoutFlight());
    return installed;
}

// The installed times; a copy of the pointer, so a call never runs under the lock.
std::shared_ptr<const FlightRecorderTimes> installed()
{
    std::lock_guard hold(installedLock);
    return installedTimes();
}

}  // namespace

FlightRecorderTimes FlightRecorderTimes::currentFlight()
{
    FlightRecorderTimes times;
    times.blockOffDate = [] { return installed()->blockOffDate(); };
    times.formatFlightDate = [](double seconds) { return installed()->formatFlightDate(seconds); };
    times.formatFlightTime = [](double seconds) { return installed()->formatFlightTime(seconds); };
    times.resetTimeAndEvents = [] { installed()->resetTimeAndEvents(); };
    return times;
}

void FlightRecorderTimes::setCurrentFlight(FlightRecorderTimes times)
{
    auto replacement = std::make_shared<const FlightRecorderTimes>(completed(std::move(times)));
    std::lock_guard hold(installedLock);
    installedTimes() = std::move(replacement);
}
