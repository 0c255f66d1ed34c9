// Moments of the tests' tables, written as UTC calendar times.
#pragma once

#include <cstdint>
#include <ctime>

// Seconds since 1970 of the UTC time.
inline int64_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return static_cast<int64_t>(timegm(&fields));
}
