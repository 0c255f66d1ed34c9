/*
 * Computes distances, bearings, points on the sphere and display texts without keeping any state.
 * The spherical work is handed to GeoUtilities, which takes latitude first for distances and
 * bearings but longitude first for points, so several functions here mainly put arguments in the
 * right order. The degree split feeds the coordinate texts, and the numeric texts share one
 * bounded formatting helper.
 */
#include "app/sensors/SensorsGeodesy.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pelindor/aerodata/GeoUtilities.h"

namespace {

// Cuts the text at 95 characters plus the terminator, so a long unit name is shortened and cannot
// overrun the buffer. Arguments reach snprintf as they are, which is why callers pass c_str() and
// not a std::string.
template <class... Args>
std::string format(const char* pattern, Args... args)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace

double SensorsGeodesy::calcDistanceInMetersFromLon(double lon1, double lat1, double lon2, double lat2)
{
    return GeoUtilities::distanceBetween(lat1, lon1, lat2, lon2);
}

// Both ends sit on lat1, so the second latitude has no influence: (0, 0) to longitude 1, latitude
// 50 measures one degree along the equator.
double SensorsGeodesy::lateralDistanceFromLon(double lon1, double lat1, double lon2, double)
{
    return calcDistanceInMetersFromLon(lon1, lat1, lon2, lat1);
}

double SensorsGeodesy::verticalDistanceFromLon(double lon1, double lat1, double, double lat2)
{
    return calcDistanceInMetersFromLon(lon1, lat1, lon1, lat2);
}

double SensorsGeodesy::calcAngleFromLatitude(double lat1, double lon1, double lat2, double lon2)
{
    return GeoUtilities::bearingBetween(lat1, lon1, lat2, lon2);
}

double SensorsGeodesy::calcAngleFrom(Point from, Point to)
{
    return calcAngleFromLatitude(from.y, from.x, to.y, to.x);
}

float SensorsGeodesy::fastCalcAngleFrom(Point from, Point to)
{
    constexpr float kDegree = static_cast<float>(M_PI / 180);
    const float phi1 = from.y * kDegree, phi2 = to.y * kDegree;
    const float dLambda = (to.x - from.x) * kDegree;
    const float theta = std::atan2(std::sin(dLambda) * std::cos(phi2),
                                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    // atan2 answers between -180 and 180 degrees. Adding a full turn before the remainder moves
    // west to the positive side: -90 becomes 270, while 90 becomes 450 and then 90 again.
    return std::fmod(theta / kDegree + 360.0f, 360.0f);
}

SensorsGeodesy::Point SensorsGeodesy::calcGreatCircleFrom(Point from, Point to, double progressionFactor)
{
    // GeoUtilities gives the point back for a leg of no length.
    BasePoint p = GeoUtilities::intermediatePoint(from.x, from.y, to.x, to.y, progressionFactor);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

float SensorsGeodesy::calcGeometricAngleFrom(Point from, Point to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    // The test on dx avoids 0/0 for equal points. With dy zero and dx not, the quotient is
    // infinite and atan gives a right angle: 90 for dx = 1, and -90 for dx = -1, which the dx < 0
    // branch below turns into 270.
    const float a = dx == 0 ? 0.0f : std::atan(dx / dy);
    float r = a / 3.1415925f * 180;
    if (dy < 0)
        r += 180;
    else if (dx < 0)
        r += 360;
    return r;
}

void SensorsGeodesy::longitude(double& longitude, double& latitude, double distance, double bearing, double lon0,
                               double lat0)
{
    BasePoint p = GeoUtilities::destinationPoint(distance, bearing, lon0, lat0);
    longitude = p.x;
    latitude = p.y;
}

double SensorsGeodesy::coordinateFromDegrees1(double degrees, double minutes, double seconds)
{
    const double value = std::fabs(degrees) + std::fabs(minutes) / 60 + std::fabs(seconds) / 3600;
    return degrees >= 0 ? value : -value;
}

double SensorsGeodesy::coordinateFromDegrees(int degrees, int minutes, int seconds)
{
    return coordinateFromDegrees1(degrees, minutes, seconds);
}

void SensorsGeodesy::degrees(int& degrees, int& minutes, int& seconds, double value)
{
    // Works on the magnitude and drops fractions without rounding: -12.515625 gives 12, then 30
    // from 30.9375 minutes, then 56 from 56.25 seconds, and the degrees end as -12. Minutes and
    // seconds are never negative.
    const double a = std::fabs(value);
    degrees = static_cast<int>(a);
    const double m = (a - degrees) * 60;
    minutes = static_cast<int>(m);
    seconds = static_cast<int>((m - minutes) * 60);
    if (value < 0)
        degrees = -degrees;
}

std::string SensorsGeodesy::formattedCoordinates(double value, bool isLongitude, int coordinateMode)
{
    // Taken from the value itself, because the split loses the sign between -1 and 0: -0.5 comes
    // back as 0 degrees and 30 minutes and still needs its S or W.
    const char* letter = value >= 0 ? (isLongitude ? "E" : "N") : (isLongitude ? "W" : "S");
    int d, m, s;
    switch (coordinateMode) {
    case 0:
        degrees(d, m, s, value);
        return format("%s %03i°%02i'%02i''", letter, std::abs(d), m, s);
    case 2: {
        degrees(d, m, s, value);
        int wholeDegrees = std::abs(d);
        // Rounded as printed, so that 59.9996' carries into the degrees.
        double minutes = std::round(std::fabs((value - d) * 60) * 1000) / 1000;
        if (minutes >= 60) {
            minutes -= 60;
            ++wholeDegrees;
        }
        return format("%s %03i°%02.03f", letter, wholeDegrees, minutes);
    }
    default:
        return format("%.04f", value);
    }
}

// One fold covers inputs from -360 to 720, the range callers have to keep to. The fraction is cut,
// so 359.9 shows as 359°, and exactly 360 is left as 360°.
std::string SensorsGeodesy::formattedCourse(double degrees)
{
    if (degrees < 0)
        degrees += 360;
    else if (degrees > 360)
        degrees -= 360;
    return format("%03u°", static_cast<unsigned>(degrees));
}

std::string SensorsGeodesy::formattedDistance(double metres, double distanceFactor, const std::string& unit)
{
    if (metres < 0)
        return "n/a";
    // Divides by the metres in one unit (1852 m / 1852 is 1.0 nm), whereas the altitude and speed
    // factors below are multiplied.
    return format("%.01f %s", metres / distanceFactor, unit.c_str());
}

std::string SensorsGeodesy::formattedAltitude(double metres, double heightFactor, const std::string& unit)
{
    return format("%.00f %s", metres * heightFactor, unit.c_str());
}

std::string SensorsGeodesy::formattedSpeed(double metresPerSecond, double speedFactor, const std::string& unit)
{
    return format("%.0f %s", metresPerSecond * speedFactor, unit.c_str());
}

std::string SensorsGeodesy::formattedVerticalSpeed(double metresPerSecond, double heightFactor)
{
    // A height factor of exactly 1 stands for metres. Otherwise the figure is feet a minute: 2.54
    // m/s * 196.850394 is 500.
    if (heightFactor == 1)
        return format("%.01f %s", metresPerSecond, "m/s");
    return format("%.0f %s", metresPerSecond * 196.850394, "ft/min");
}

std::string SensorsGeodesy::formattedPressure(double hPa, double pressureFactor, const std::string& unit)
{
    if (pressureFactor == 1)
        return format("%.i %s", static_cast<int>(hPa), unit.c_str());
    return format("%.02f %s", hPa * pressureFactor, unit.c_str());
}
