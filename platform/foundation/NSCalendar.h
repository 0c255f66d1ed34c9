#pragma once

#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateComponents.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Ref.h"

enum NSCalendarUnit : unsigned {
    NSCalendarUnitYear = 1u << 2,
    NSCalendarUnitMonth = 1u << 3,
    NSCalendarUnitDay = 1u << 4,
    NSCalendarUnitHour = 1u << 5,
    NSCalendarUnitMinute = 1u << 6,
    NSCalendarUnitSecond = 1u << 7,
    NSCalendarUnitWeekday = 1u << 9,
};

inline constexpr char NSCalendarIdentifierGregorian[] = "gregorian";

// The Gregorian calendar in a time zone (the system's unless set).
class NSCalendar : public NSObject {
public:
    // Nil for any identifier but the Gregorian one.
    static Ref<NSCalendar> calendarWithIdentifier(const std::string& identifier);

    NSTimeZone* timeZone() const noexcept { return timeZone_.get(); }
    void setTimeZone(Ref<NSTimeZone> zone);

    // The fields named by `units` of the date in the calendar's time zone.
    Ref<NSDateComponents> components(unsigned units, const NSDate* date) const;
    // The moment of the given fields (undefined ones read as the start of
    // their range: month 1, day 1, 0 hours...), in the calendar's time zone.
    Ref<NSDate> dateFromComponents(const NSDateComponents* components) const;

private:
    NSCalendar();

    Ref<NSTimeZone> timeZone_;
};
