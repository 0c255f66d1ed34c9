// BaseDate, a point in time: seconds since 1970-01-01 00:00:00 UTC (fractions
// allowed, negative before 1970) with a UTC calendar view in the proleptic
// Gregorian calendar and two text forms, ISO 8601 (form 0) and RFC 1123
// (form 1). The calendar view is exact from the distant past (1601-01-01) to
// the distant future (4001-01-01).
//
// Reading a component refreshes a cached calendar view inside the date, so
// threads that read components of one date at the same time need a lock held
// by the date's owner; reading the seconds alone writes nothing.
//
// A date cannot be copied: copy() gives null, so deep copies of containers
// leave dates out.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseDate : public BaseObject {
public:
    // The source of the current time: seconds since 1970 (tests set their own).
    using ClockFunction = double (*)();

    static constexpr double kDistantPastSeconds = -11644473600.0;   // 1601-01-01T00:00:00Z
    static constexpr double kDistantFutureSeconds = 64092211200.0;  // 4001-01-01T00:00:00Z

    // Now, in whole seconds.
    BaseDate();
    explicit BaseDate(double seconds);
    // Read with parseString; a text that does not parse gives 0 seconds.
    explicit BaseDate(const BaseString* text);
    explicit BaseDate(const char* text);
    ~BaseDate() override;

    BaseDate(const BaseDate&) = delete;
    BaseDate& operator=(const BaseDate&) = delete;

    // New dates owned by the current pool.
    static BaseDate* distantPast();
    static BaseDate* distantFuture();
    // At the current whole second plus the interval.
    static BaseDate* dateWithTimeIntervalSinceNow(double seconds);
    // At the receiver plus the interval.
    BaseDate* dateByAddingTimeInterval(double seconds) const;

    // The current time with microsecond resolution.
    static double currentTime();
    // Replaces the source of the current time; null restores the system clock.
    static void setClock(ClockFunction clock);

    double seconds() const { return seconds_; }

    // Sets the UTC fields (millisecond 0) and recomputes the seconds. Values
    // beyond their usual range carry over linearly (the 30th of February 2013
    // is the 2nd of March); a month outside 1 to 12 carries into the year.
    void setComponents(int year, int month, int day, int hour, int minute, int second);
    // Replace the fields given as non-negative numbers, keep those given as
    // negative, and recompute the seconds.
    void setDateComponents(int year, int month, int day, int hour, int minute, int second, int millisecond);
    void setMonthDayHourMinute(int month, int day, int hour, int minute);

    // The UTC calendar fields: month 1 to 12, weekday 0 (Sunday) to 6,
    // millisecond the truncated fraction of the second times 1000.
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int weekday() const;
    int millisecond() const;

    // Reads "%4d-%02d-%02dT%02d:%02d:%02dZ" (anything after the six numbers
    // ignored), else "%3s, %02d %3s %04d %02d:%02d:%02d GMT" (an English month
    // abbreviation, case-sensitive). True on success, with millisecond 0;
    // false leaves the date unchanged.
    [[nodiscard]] bool parseString(const char* text);
    // Form 0 "%4u-%02d-%02dT%02d:%02d:%02dZ", form 1 "%-3s, %02d %-3s %04u
    // %02d:%02d:%02d GMT"; a new pool-owned string, null for another form.
    BaseString* formatString(int form) const;
    static BaseString* stringFromTimestamp(int64_t seconds, int form);

    // Same UTC calendar day, after adding the offset to both dates.
    bool isSameDay(const BaseDate* other, unsigned offsetMinutes) const;

    // ---- virtual operations ---------------------------------------------------
    // Equal seconds.
    bool isEqual(const BaseObject* other) const override;
    // Against a "BaseDate": 1 later, -1 earlier, else 0; otherwise
    // BaseObject::compare.
    int compare(const BaseObject* other) const override;
    // The two 32-bit halves of the seconds' bits XORed.
    uint32_t hash() const override;
    const char* className() const override;
    // Debug: form 1; JSON, quoted property list and raw: the seconds as
    // "%.16g"; XML property list: "<date>" form 0 "</date>".
    BaseString* toString(uint32_t formatWord) const override;

private:
    // Refreshes the calendar view from the seconds.
    void refreshComponents() const;
    // Sets the seconds from calendar fields.
    void storeComponents(long long year, long long month, long long day, long long hour, long long minute,
                         long long second, long long millisecond);

    double seconds_ = 0;
    mutable int32_t year_ = 1970;
    mutable uint8_t month_ = 1;
    mutable uint8_t day_ = 1;
    mutable uint8_t weekday_ = 4;
    mutable uint8_t hour_ = 0;
    mutable uint8_t minute_ = 0;
    mutable uint8_t second_ = 0;
    mutable uint16_t millisecond_ = 0;
};
