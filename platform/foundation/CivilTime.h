#pragma once

// A moment broken into Gregorian calendar fields at a fixed offset from UTC,
// and back. Days are counted with the proleptic Gregorian rules, so any year
// works without the C library's time zone state.
struct CivilTime {
    long year = 1970;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;  // whole seconds; the fraction is in `fraction`
    double fraction = 0;
    int weekday = 5;  // 1 Sunday to 7 Saturday

    // The fields of `seconds` since 1970 UTC seen at `offsetSeconds` east of UTC.
    static CivilTime at(double seconds, long offsetSeconds);
    // Seconds since 1970 UTC of these fields read at `offsetSeconds`; fields
    // out of range carry over (month 13 is January of the next year).
    double secondsSince1970(long offsetSeconds) const;
};
