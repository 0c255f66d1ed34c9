#pragma once

#include <string>

// The screens' toolbox for distances, bearings, great-circle geometry,
// degree-minute-second conversions and display texts. Degrees and metres;
// a point carries the longitude as x and the latitude as y. The texts in
// the user's units take the units as arguments: the sensors manager passes
// its own.
class SensorsGeodesy {
public:
    struct Point {
        float x = 0;  // longitude
        float y = 0;  // latitude
    };

    // Great-circle (haversine) distance.
    static double calcDistanceInMetersFromLon(double lon1, double lat1, double lon2, double lat2);
    // Along the first latitude (east-west) and along the first longitude (north-south).
    static double lateralDistanceFromLon(double lon1, double lat1, double lon2, double lat2);
    static double verticalDistanceFromLon(double lon1, double lat1, double lon2, double lat2);
    // Initial true bearing in [0, 360).
    static double calcAngleFromLatitude(double lat1, double lon1, double lat2, double lon2);
    static double calcAngleFrom(Point from, Point to);
    // The same formula in floats.
    static float fastCalcAngleFrom(Point from, Point to);
    // The point at fraction f of the arc; equal points give the start.
    static Point calcGreatCircleFrom(Point from, Point to, double progressionFactor);
    // A plane angle, y axis as north: 0 up, 90 right, 180 down, 270 left.
    static float calcGeometricAngleFrom(Point from, Point to);
    // The point at a distance along a bearing from (lon0, lat0).
    static void longitude(double& longitude, double& latitude, double distance, double bearing, double lon0,
                          double lat0);

    // |d| + |m| / 60 + |s| / 3600, negative when d is.
    static double coordinateFromDegrees1(double degrees, double minutes, double seconds);
    static double coordinateFromDegrees(int degrees, int minutes, int seconds);
    // Whole degrees, minutes and seconds; the sign travels in the degrees only.
    static void degrees(int& degrees, int& minutes, int& seconds, double value);

    // Mode 0 "N 047°30'00''", mode 2 "N 047°30.000" (minutes rounded to
    // 0.001 with the carry into the degrees), any other mode "47.5000".
    static std::string formattedCoordinates(double value, bool isLongitude, int coordinateMode);
    // "%03i°" of the course folded once into (0, 360].
    static std::string formattedCourse(double degrees);
    // "n/a" for a negative distance.
    static std::string formattedDistance(double metres, double distanceFactor, const std::string& unit);
    static std::string formattedAltitude(double metres, double heightFactor, const std::string& unit);
    static std::string formattedSpeed(double metresPerSecond, double speedFactor, const std::string& unit);
    // m/s when heights are in metres, else ft/min.
    static std::string formattedVerticalSpeed(double metresPerSecond, double heightFactor);
    static std::string formattedPressure(double hPa, double pressureFactor, const std::string& unit);
};
