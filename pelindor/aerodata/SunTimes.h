// Sunrise, sunset and twilight from a compact analytic model of the sun
// (mean elements with linear drift, one Kepler step). Time argument d: days
// since 2000 January 0.0 UT; angles in degrees.
#pragma once

class BaseDate;

class SunTimes {
public:
    // Crossing of the altitude h by the sun's centre (its upper limb with
    // upperLimb) on a UTC calendar day: 0 when it crosses, −1 when the sun
    // stays below, +1 when it stays above. Rise and set in decimal hours UT,
    // possibly outside 0..24.
    static int crossing(int year, int month, int day, double longitude, double latitude, double altitude,
                        bool upperLimb, double* rise, double* set);
    static void solarPosition(double d, double* rightAscension, double* declination, double* distance);
    static void solarLongitude(double d, double* longitude, double* distance);
};

// The start and end of civil twilight (the sun's centre 6° below the
// horizon) on the UTC day of the date (now for null), as dates whose UTC
// fields read as the local clock at the position (the zone's offset in force
// at each of the two moments, whatever the date of today). 1 when both
// exist, else 0 with the outputs untouched. The outputs are owned by the
// current pool.
int civilTwilightTimes(double latitude, double longitude, BaseDate** start, BaseDate** end, const BaseDate* date);
