#include "platform/foundation/NSCalendar.h"

#include "platform/foundation/CivilTime.h"

NSCalendar::NSCalendar() : timeZone_(NSTimeZone::systemTimeZone()) {}

Ref<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier)
{
    if (identifier != NSCalendarIdentifierGregorian)
        return nullptr;
    return Ref<NSCalendar>(new NSCalendar());
}

void NSCalendar::setTimeZone(Ref<NSTimeZone> zone)
{
    timeZone_ = zone ? std::move(zone) : NSTimeZone::systemTimeZone();
}

Ref<NSDateComponents> NSCalendar::components(unsigned units, const NSDate* date) const
{
    auto components = makeRef<NSDateComponents>();
    if (!date)
        return components;
    const double seconds = date->timeIntervalSince1970();
    const CivilTime time = CivilTime::at(seconds, timeZone_->secondsFromGMTAt(seconds));
    if (units & NSCalendarUnitYear)
        components->year = time.year;
    if (units & NSCalendarUnitMonth)
        components->month = time.month;
    if (units & NSCalendarUnitDay)
        components->day = time.day;
    if (units & NSCalendarUnitHour)
        components->hour = time.hour;
    if (units & NSCalendarUnitMinute)
        components->minute = time.minute;
    if (units & NSCalendarUnitSecond)
        components->second = time.second;
    if (units & NSCalendarUnitWeekday)
        components->weekday = time.weekday;
    return components;
}

Ref<NSDate> NSCalendar::dateFromComponents(const NSDateComponents* components) const
{
    if (!components)
        return nullptr;
    const auto field = [](long value, long otherwise) { return value == NSDateComponentUndefined ? otherwise : value; };
    CivilTime time;
    time.year = field(components->year, 1);
    time.month = static_cast<int>(field(components->month, 1));
    time.day = static_cast<int>(field(components->day, 1));
    time.hour = static_cast<int>(field(components->hour, 0));
    time.minute = static_cast<int>(field(components->minute, 0));
    time.second = static_cast<int>(field(components->second, 0));
    // The offset of the zone at the moment read as UTC is right except within
    // hours of a daylight-saving change; a second pass settles it.
    double seconds = time.secondsSince1970(timeZone_->secondsFromGMTAt(time.secondsSince1970(0)));
    seconds = time.secondsSince1970(timeZone_->secondsFromGMTAt(seconds));
    return NSDate::dateWithTimeIntervalSince1970(seconds);
}
