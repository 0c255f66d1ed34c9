#include "app/sensors/FlightRecorderTimes.h"

#include <cstdio>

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
    return times;
}
