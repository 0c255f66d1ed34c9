// PosixTimeZoneRule: a time-zone rule in the POSIX TZ form, as the footer of
// a TZif file holds it and as the nautical zones are named:
// "CET-1CEST,M3.5.0,M10.5.0/3", "GMT-2" (two hours east of UTC: offsets
// count westward), "<+0330>-3:30". The times of day of the changes may run
// from −167 to 167 hours (RFC 8536); a daylight name without changes takes
// the US changes, as the C library does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class PosixTimeZoneRule {
public:
    // About ±25,000 years from 1970, where calendar years still mean
    // something: a moment beyond is answered as at this limit.
    static constexpr int64_t kCalendarLimit = 800'000'000'000;

    // Null for a text that is not one whole rule.
    static std::optional<PosixTimeZoneRule> parse(std::string_view text);

    // Seconds east of UTC at the moment (seconds since 1970).
    int64_t offsetAt(int64_t moment) const;

    // A change between standard and daylight time: a day of the year and a
    // time of that day on the clock in force before the change.
    struct Change {
        enum class Day { Julian, ZeroBased, MonthWeekDay };
        Day kind = Day::MonthWeekDay;
        // Jn: 1..365, 29 February never counted; n: 0..365, counted.
        int day = 0;
        // Mm.w.d: month 1..12, week 1..5 (5 the last), weekday 0..6 (Sunday 0).
        int month = 0, week = 0, weekday = 0;
        int64_t time = 7200;

        // Seconds since 1970 of the change in `year`, on a clock `before` east of UTC.
        int64_t momentIn(int year, int64_t before) const;
    };

private:
    int64_t standardOffset_ = 0;
    std::optional<int64_t> daylightOffset_;
    Change start_, end_;
};
