/*
 * Works out when the sun crosses a given altitude on a UTC day, and turns the crossings at −6°
 * into local clock times. The crossing takes the sun's place from solarPosition, which builds on
 * the ecliptic longitude and distance from solarLongitude, and answers in raw UT hours either side
 * of the transit. civilTwilightTimes picks the day and the zone, then localClockDate folds and
 * shifts each crossing on its own. Nothing is kept between calls.
 */
#include "pelindor/aerodata/SunTimes.h"

#include <chrono>
#include <cmath>

#include "pelindor/aerodata/BaseTimeZone.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"

namespace {

constexpr double kRadians = M_PI / 180.0;
constexpr double kDegrees = 180.0 / M_PI;
constexpr double kSecondsPerDay = 86400.0;

double revolution(double angle) { return angle - 360.0 * std::floor(angle / 360.0); }
// Into −180..180, the upper end excluded: 190 gives −170, and 180 gives −180.
double rev180(double angle) { return angle - 360.0 * std::floor(angle / 360.0 + 0.5); }
double sind(double angle) { return std::sin(angle * kRadians); }
double cosd(double angle) { return std::cos(angle * kRadians); }

// Seconds since 1970 of 00:00 UTC on a calendar day.
double dayStart(int year, int month, int day)
{
    using namespace std::chrono;
    const sys_days days {std::chrono::year {year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
    return static_cast<double>(days.time_since_epoch().count()) * kSecondsPerDay;
}

// The crossing time folded into the day, cut to whole minutes, moved by the
// zone's offset in force at that moment (a day across a daylight-saving
// change reads each time on the clock of its own moment).
BaseDate* localClockDate(const BaseTimeZone* zone, double dayStartSeconds, double hours)
{
    // Adding one day is enough, as crossing answers no lower than −12: −4.5 becomes 19.5, so 19:30
    // of the same UTC day.
    const double t = std::fmod(hours + 24.0, 24.0);
    const double hour = std::floor(t);
    const int minute = static_cast<int>((t - hour) * 60.0);
    BaseRef<BaseDate> moment = adoptRef(new BaseDate(dayStartSeconds + hour * 3600.0 + minute * 60.0));
    return new (0) BaseDate(moment->seconds() + zone->gmtOffset(moment.get()));
}

} // namespace

void SunTimes::solarLongitude(double d, double* longitude, double* distance)
{
    const double m = revolution(356.047 + 0.9856002585 * d);
    const double e = 0.016709 - 1.151e-9 * d;
    const double w = 282.9404 + 4.70935e-5 * d;
    const double eccentric = m + e * kDegrees * sind(m) * (1.0 + e * cosd(m));
    const double x = cosd(eccentric) - e;
    const double y = std::sqrt(1.0 - e * e) * sind(eccentric);
    *distance = std::sqrt(x * x + y * y);
    double lon = std::atan2(y, x) * kDegrees + w;
    // The sum runs from about 103 to 463 for dates near 2000, so one subtraction brings it below
    // 360.
    if (lon >= 360.0)
        lon -= 360.0;
    *longitude = lon;
}

void SunTimes::solarPosition(double d, double* rightAscension, double* declination, double* distance)
{
    double lon;
    solarLongitude(d, &lon, distance);
    const double x = *distance * cosd(lon);
    double y = *distance * sind(lon);
    const double obliquity = 23.4393 - 3.563e-7 * d;
    // Needs the ecliptic y, so it must come before y is turned into the equatorial plane.
    const double z = y * sind(obliquity);
    y = y * cosd(obliquity);
    *rightAscension = std::atan2(y, x) * kDegrees;
    *declination = std::atan2(z, std::sqrt(x * x + y * y)) * kDegrees;
}

int SunTimes::crossing(int year, int month, int day, double longitude, double latitude, double altitude,
                       bool upperLimb, double* rise, double* set)
{
    // The divisions must stay whole-number ones: 1 January 2000 gives 734000 − 3500 + 30 + 1 −
    // 730530 = 1.
    const long days = 367L * year - (7L * (year + (month + 9) / 12)) / 4 + (275L * month) / 9 + day - 730530L;
    const double d = static_cast<double>(days) + 0.5 - longitude / 360.0;
    double rightAscension, declination, distance;
    solarPosition(d, &rightAscension, &declination, &distance);
    // The constants are sums of those in solarLongitude (180 + 356.047 + 282.9404 = 818.9874, and
    // likewise the daily rates), so the two places must change together.
    const double sidereal = revolution(revolution(818.9874 + 0.985647352 * d) + 180.0 + longitude);
    // At 15° an hour, a difference of 30° puts the transit at 10:00 UT; rev180 keeps it within
    // twelve hours of noon.
    const double transit = 12.0 - rev180(sidereal - rightAscension) / 15.0;
    if (upperLimb)
        altitude -= 0.2666 / distance;
    const double c = (sind(altitude) - sind(latitude) * sind(declination)) / (cosd(latitude) * cosd(declination));
    int result = 0;
    double halfArc;
    // c is the cosine of the hour angle at the crossing. Outside −1..1 there is none, and rise and
    // set are still written, 0 or 24 hours apart.
    if (c >= 1.0) {
        result = -1;
        halfArc = 0.0;
    } else if (c <= -1.0) {
        result = 1;
        halfArc = 12.0;
    } else {
        halfArc = std::acos(c) * kDegrees / 15.0;
    }
    *rise = transit - halfArc;
    *set = transit + halfArc;
    return result;
}

int civilTwilightTimes(double latitude, double longitude, BaseDate** start, BaseDate** end, const BaseDate* date)
{
    const double seconds = date ? date->seconds() : BaseDate::currentTime();
    const BaseTimeZone* zone = BaseTimeZone::timeZoneAt(latitude, longitude);
    using namespace std::chrono;
    // Rounding down, not towards zero, puts a moment before 1970 on its own day: −1 second is 31
    // December 1969.
    const sys_days day {days {static_cast<long>(std::floor(seconds / kSecondsPerDay))}};
    const year_month_day calendar {day};
    const int y = static_cast<int>(calendar.year());
    const int m = static_cast<int>(static_cast<unsigned>(calendar.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(calendar.day()));
    double rise, set;
    // crossing takes the longitude first, unlike this function. Returning here, before the first
    // write, keeps the outputs untouched.
    if (SunTimes::crossing(y, m, dd, longitude, latitude, -6.0, false, &rise, &set) != 0)
        return 0;
    const double midnight = dayStart(y, m, dd);
    *start = localClockDate(zone, midnight, rise);
    *end = localClockDate(zone, midnight, set);
    return 1;
}
