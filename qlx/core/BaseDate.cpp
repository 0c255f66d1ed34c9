/*
 * Keeps a moment as one number, seconds since 1970-01-01 UTC, and converts it to and from calendar
 * fields and text. storeComponents turns fields into seconds_, and refreshComponents does the
 * reverse. The fields are only derived from seconds_, so each getter and formatString refresh them
 * before reading, which means that even const calls write to the object. Parsing ends in
 * setComponents, and the current time comes from a process-wide clock that can be replaced.
 */
#include "qlx/core/BaseDate.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseString.h"

namespace {

constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Days before each month of a common year.
constexpr long long kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Rounds towards minus infinity, where plain division rounds towards zero. Second -1 must fall on
// day -1, but -1 / 86400 is 0. The divisors used here are positive.
long long floorDivide(long long a, long long b)
{
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

double systemTime()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec / 1000) / 1e6;
}

// A null pointer stands for the system clock. As a static inside a function it is ready even for
// dates made while other globals are being initialised.
std::atomic<BaseDate::ClockFunction>& clockFunction()
{
    static std::atomic<BaseDate::ClockFunction> clock {nullptr};
    return clock;
}

}  // namespace

BaseDate::BaseDate() : BaseObject(), seconds_(std::floor(currentTime())) {}

BaseDate::BaseDate(double seconds) : BaseObject(), seconds_(seconds) {}

BaseDate::BaseDate(const BaseString* text) : BaseObject()
{
    // A text that does not parse leaves 0 seconds.
    if (text)
        (void)parseString(text->cString());
}

BaseDate::BaseDate(const char* text) : BaseObject()
{
    (void)parseString(text);  // 0 seconds when it does not parse
}

BaseDate::~BaseDate() = default;

// Like the other factories here, it uses hint 0: the calling thread's top pool owns the date, and
// with no pool open the caller does.
BaseDate* BaseDate::distantPast()
{
    return new (0) BaseDate(kDistantPastSeconds);
}

BaseDate* BaseDate::distantFuture()
{
    return new (0) BaseDate(kDistantFutureSeconds);
}

BaseDate* BaseDate::dateWithTimeIntervalSinceNow(double seconds)
{
    // Only the current time is cut to whole seconds; a fraction in the interval survives.
    return new (0) BaseDate(std::floor(currentTime()) + seconds);
}

BaseDate* BaseDate::dateByAddingTimeInterval(double seconds) const
{
    return new (0) BaseDate(seconds_ + seconds);
}

double BaseDate::currentTime()
{
    // Loaded once, so a setClock(nullptr) on another thread cannot slip in between the test and
    // the call.
    ClockFunction clock = clockFunction().load(std::memory_order_acquire);
    return clock ? clock() : systemTime();
}

void BaseDate::setClock(ClockFunction clock)
{
    clockFunction().store(clock, std::memory_order_release);
}

// ---- calendar ------------------------------------------------------------------------

void BaseDate::storeComponents(long long year, long long month, long long day, long long hour, long long minute,
                               long long second, long long millisecond)
{
    // Brings the month into 1 to 12, carrying into the year: month 13 of 2023 becomes January
    // 2024, month 0 December 2022. The year goes first because it needs the month as given.
    year += floorDivide(month - 1, 12);
    month -= 12 * floorDivide(month - 1, 12);
    // Leap days are counted from 1600, and January and February leave out their own year's. For
    // 1970-01-01, b is 369 and gives 0 + 92 - 3 = 89, so days is 1 + 719050 + 89 - 584000 =
    // 135140, which the last constant below brings to 0 seconds.
    long long b = year - 1600 - (month <= 2 ? 1 : 0);
    long long days = day + 365 * year + kDaysBeforeMonth[month - 1] + floorDivide(b, 400) + floorDivide(b, 4) -
                     floorDivide(b, 100) - 584000;
    // The day and the time are not limited to their ranges; any excess carries over. 31 April
    // becomes 1 May, and hour 24 is hour 0 of the next day.
    long long whole = days * 86400 + hour * 3600 + minute * 60 + second - 11676096000LL;
    seconds_ = static_cast<double>(whole) + static_cast<double>(millisecond) / 1000.0;
}

void BaseDate::refreshComponents() const
{
    // Outside the distant past and future the calendar is not defined; the
    // clamp only keeps the arithmetic within range there.
    double seconds = std::isnan(seconds_) ? 0.0 : std::fmax(-1e15, std::fmin(1e15, seconds_));
    double whole = std::floor(seconds);
    // Taking the floor first keeps the fraction positive before 1970: -0.25 is second -1 plus 750
    // ms. For a tiny negative value the difference rounds to 1.0, and the limit of 999 stops that
    // from giving 1000.
    millisecond_ = static_cast<uint16_t>(std::fmin(999.0, std::floor((seconds - whole) * 1000.0)));
    long long total = static_cast<long long>(whole);
    long long days = floorDivide(total, 86400);
    long long secondOfDay = total - days * 86400;
    hour_ = static_cast<uint8_t>(secondOfDay / 3600);
    minute_ = static_cast<uint8_t>(secondOfDay / 60 % 60);
    second_ = static_cast<uint8_t>(secondOfDay % 60);
    weekday_ = static_cast<uint8_t>(days + 4 - 7 * floorDivide(days + 4, 7));  // 1970-01-01 was a Thursday

    // Civil date of a day number, in eras of 400 years starting on 1 March.
    long long z = days + 719468;
    // Starting years in March puts the leap day last. For 1970-01-01, z is 719468: era 4, day of
    // era 135080, year of era 369, day of year 306, shifted month 10, which gives 1 January.
    long long era = floorDivide(z, 146097);
    long long dayOfEra = z - era * 146097;
    // The corrections take out leap days before the division by 365. The last one keeps day
    // 146096, the 29 February that ends an era, in year 399 instead of 400.
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    day_ = static_cast<uint8_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month_ = static_cast<uint8_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // January and February belong to the next civil year, so month_ must be set first: 369 + 1600
    // + 1 = 1970.
    year_ = static_cast<int32_t>(yearOfEra + era * 400 + (month_ <= 2 ? 1 : 0));
}

void BaseDate::setComponents(int year, int month, int day, int hour, int minute, int second)
{
    storeComponents(year, month, day, hour, minute, second, 0);
}

void BaseDate::setDateComponents(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // A negative argument keeps the present field, so the fields must be current before they are
    // read. Zero is a value, not a blank: day 0 is the last day of the previous month.
    refreshComponents();
    storeComponents(year >= 0 ? year : year_, month >= 0 ? month : month_, day >= 0 ? day : day_,
                    hour >= 0 ? hour : hour_, minute >= 0 ? minute : minute_, second >= 0 ? second : second_,
                    millisecond >= 0 ? millisecond : millisecond_);
}

void BaseDate::setMonthDayHourMinute(int month, int day, int hour, int minute)
{
    setDateComponents(-1, month, day, hour, minute, -1, -1);
}

int BaseDate::year() const
{
    refreshComponents();
    return year_;
}

int BaseDate::month() const
{
    refreshComponents();
    return month_;
}

int BaseDate::day() const
{
    refreshComponents();
    return day_;
}

int BaseDate::hour() const
{
    refreshComponents();
    return hour_;
}

int BaseDate::minute() const
{
    refreshComponents();
    return minute_;
}

int BaseDate::second() const
{
    refreshComponents();
    return second_;
}

int BaseDate::weekday() const
{
    refreshComponents();
    return weekday_;
}

int BaseDate::millisecond() const
{
    refreshComponents();
    return millisecond_;
}

// ---- texts -----------------------------------------------------------------------------

bool BaseDate::parseString(const char* text)
{
    if (!text)
        return false;
    BaseCLocaleScope cLocale;
    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%4d-%02d-%02dT%02d:%02d:%02dZ", &year, &month, &day, &hour, &minute, &second) == 6) {
        setComponents(year, month, day, hour, minute, second);
        return true;
    }
    char weekdayName[4];
    char monthName[4];
    // All seven conversions must succeed, so values left behind by a partly matched first scan are
    // overwritten before use.
    if (std::sscanf(text, "%3s, %02d %3s %04d %02d:%02d:%02d GMT", weekdayName, &day, monthName, &year, &hour,
                    &minute, &second) != 7)
        return false;
    // The month name must match exactly, case included. The weekday name is read but not compared;
    // an unknown month leaves seconds_ as it was.
    for (int m = 0; m < 12; ++m) {
        if (std::strcmp(monthName, kMonthNames[m]) == 0) {
            setComponents(year, m + 1, day, hour, minute, second);
            return true;
        }
    }
    return false;
}

BaseString* BaseDate::formatString(int form) const
{
    refreshComponents();
    if (form == 0)
        return BaseString::stringWithFormat("%4u-%02d-%02dT%02d:%02d:%02dZ", static_cast<unsigned>(year_), month_,
                                            day_, hour_, minute_, second_);
    if (form == 1 && year_ >= 0 && year_ <= 9999) {
        // The text of every year with four digits, without the formatter: a
        // folder listing writes one per entry.
        char text[] = "Www, DD Mmm YYYY hh:mm:ss GMT";
        // Fills the field from its last digit back, padding with zeros: 7 with a count of 2 gives
        // "07". The template supplies the punctuation.
        const auto putDigits = [&text](std::size_t at, unsigned value, int count) {
            for (int i = count - 1; i >= 0; --i, value /= 10)
                text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        };
        std::memcpy(text, kWeekdayNames[weekday_], 3);
        putDigits(5, day_, 2);
        std::memcpy(text + 8, kMonthNames[month_ - 1], 3);
        putDigits(12, static_cast<unsigned>(year_), 4);
        putDigits(17, hour_, 2);
        putDigits(20, minute_, 2);
        putDigits(23, second_, 2);
        return new (0) BaseString(text, static_cast<int>(sizeof text - 1));
    }
    if (form == 1)
        return BaseString::stringWithFormat("%-3s, %02d %-3s %04u %02d:%02d:%02d GMT", kWeekdayNames[weekday_], day_,
                                            kMonthNames[month_ - 1], static_cast<unsigned>(year_), hour_, minute_,
                                            second_);
    return nullptr;
}

BaseString* BaseDate::stringFromTimestamp(int64_t seconds, int form)
{
    BaseDate date(static_cast<double>(seconds));
    return date.formatString(form);
}

bool BaseDate::isSameDay(const BaseDate* other, unsigned offsetMinutes) const
{
    if (!other)
        return false;
    // Both moments shift by the same offset before their days are compared. 23:30 and 00:30 UTC
    // fall on different days, but with 60 minutes they become 00:30 and 01:30 of one day.
    double offset = offsetMinutes * 60.0;
    BaseDate a(seconds_ + offset);
    BaseDate b(other->seconds_ + offset);
    return a.year() == b.year() && a.month() == b.month() && a.day() == b.day();
}

// ---- virtual operations ----------------------------------------------------------------

bool BaseDate::isEqual(const BaseObject* other) const
{
    return static_cast<const BaseDate*>(other)->seconds_ == seconds_;
}

int BaseDate::compare(const BaseObject* other) const
{
    if (!hasClassName(other, "BaseDate"))
        return BaseObject::compare(other);
    double theirs = static_cast<const BaseDate*>(other)->seconds_;
    if (seconds_ > theirs)
        return 1;
    if (seconds_ < theirs)
        return -1;
    return 0;
}

uint32_t BaseDate::hash() const
{
    uint64_t bits;
    std::memcpy(&bits, &seconds_, sizeof bits);
    // Folds in the high word, which holds the sign, the exponent and the leading digits.
    return static_cast<uint32_t>(bits ^ (bits >> 32));
}

const char* BaseDate::className() const
{
    return "BaseDate";
}

BaseString* BaseDate::toString(uint32_t formatWord) const
{
    BaseString* text;
    switch (formatWord & BaseFormatMask) {
    case BaseFormatJSON:
    case BaseFormatQuotedPropertyList:
    // Sixteen significant digits keep the microseconds of present-day times, which have ten digits
    // before the point.
    case BaseFormatRaw: text = BaseString::stringWithFormat("%.16g", seconds_); break;
    case BaseFormatXMLPropertyList: text = BaseString::stringWithFormat("<date>%S</date>", formatString(0)); break;
    default: text = formatString(1); break;
    }
    return describeHeader(this, formatWord, text, -1, nullptr);
}
