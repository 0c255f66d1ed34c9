/*
 * Converts between seconds since 1970 and calendar fields by pure arithmetic. Both directions go
 * through a day count, using years that begin in March and 400-year eras of 146097 days.
 */
#include "platform/foundation/CivilTime.h"

#include <cmath>

namespace {

// Days from 1970-01-01 to the given date (H. Hinnant's civil calendar algorithms).
long daysFromCivil(long year, long month, long day)
{
    // January and February count to the year before, which puts the leap day at the end of a year.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1,
    // not 0.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(long days, long& year, int& month, int& day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2);
}

}  // namespace

CivilTime CivilTime::at(double seconds, long offsetSeconds)
{
    const double local = std::floor(seconds) + offsetSeconds;
    // Floor keeps times before 1970 right: -1 second is day -1 with 86399 seconds into it,
    // 23:59:59.
    const long days = static_cast<long>(std::floor(local / 86400));
    const long inDay = static_cast<long>(local - static_cast<double>(days) * 86400);
    CivilTime time;
    civilFromDays(days, time.year, time.month, time.day);
    time.hour = static_cast<int>(inDay / 3600);
    time.minute = static_cast<int>(inDay / 60 % 60);
    time.second = static_cast<int>(inDay % 60);
    time.fraction = seconds - std::floor(seconds);
    // 1970-01-01 was a Thursday (5).
    time.weekday = static_cast<int>(((days % 7 + 7) % 7 + 4) % 7 + 1);
    return time;
}

double CivilTime::secondsSince1970(long offsetSeconds) const
{
    const long monthIndex = month - 1;
    // Month 0 has index -1 and carries -1 year, becoming December of the year before.
    const long carryYears = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
    // The day is added to the first of the month, so day 0 is the last day of the previous month.
    const long days = daysFromCivil(year + carryYears, monthIndex - carryYears * 12 + 1, 1) + (day - 1);
    return static_cast<double>(days) * 86400 + hour * 3600.0 + minute * 60.0 + second + fraction -
           static_cast<double>(offsetSeconds);
}
