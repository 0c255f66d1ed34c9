/*
 * Turns surface texts into codes and codes into words, writes runway sizes in the unit of the
 * shared settings, and works out the true axis of a main runway. The size methods read the length
 * factor from Units::sharedUnits() on each call, so a changed setting shows in the next text. The
 * factor counts units per metre: sizes held in feet are divided back to metres first, while a size
 * text already in metres is multiplied directly. The orientation method that takes a record
 * fetches direction and declination and leaves the arithmetic to the numeric overload.
 */
#include "app/aerodata/RunwayVocabulary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "app/aerodata/MagneticDeclination.h"
#include "app/aerodata/WaypointRecord.h"
#include "app/common/Units.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;

// The position in this table is the surface code, so the order must agree with the codes in
// kSurfacePatterns below.
const char* const kSurfaces[] = {"Unknown", "Asphalt", "Concrete", "Grass", "Gravel",
                                 "Dirt",    "Sand",    "Snow",     "Ice",   "Water"};

// Tested in this order: asphalt before concrete, grass before snow.
const struct {
    const char* pattern;
    int code;
} kSurfacePatterns[] = {{"ASP", 1},  {"CON", 2},  {"TURF", 3}, {"GRS", 3}, {"GRASS", 3}, {"GRVL", 4}, {"GRAV", 4},
                        {"GVL", 4},  {"DIRT", 5}, {"SAN", 6},  {"SNO", 7}, {"ICE", 8},   {"WATER", 9}};

// A factor above 1 means a unit shorter than the metre, which is taken as feet; exactly 1 gives
// metres.
std::string unitText(double factor) { return factor > 1 ? "ft" : "m"; }

} // namespace

int RunwayVocabulary::surfaceFromString(const std::string& text)
{
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The first pattern found wins, wherever it stands in the text: "Concrete/Asphalt" gives 1,
    // because ASP is tried before CON.
    for (const auto& entry : kSurfacePatterns) {
        if (upper.find(entry.pattern) != std::string::npos)
            return entry.code;
    }
    return 0;
}

std::string RunwayVocabulary::surfaceForSurfaceID(long long code)
{
    // The table size is cast to a signed type so that a negative code compares as negative; 10 and
    // above also fall back to the first entry.
    return code > 0 && code < static_cast<long long>(std::size(kSurfaces)) ? kSurfaces[code] : kSurfaces[0];
}

std::string RunwayVocabulary::formattedWithUnitRunwaySize(long long lengthFeet)
{
    const double factor = Units::sharedUnits().lengthFactor();
    // With a factor of 1, 4000 ft is 4000 / 3.2808399 = 1219.2 and reads "1219 m".
    return std::to_string(std::lround(static_cast<double>(lengthFeet) * factor / kFeetPerMetre)) + " " +
           unitText(factor);
}

std::string RunwayVocabulary::formattedWithUnitRunwaySize(const std::string& sizeInMetres)
{
    const std::string separator = " x ";
    const std::size_t at = sizeInMetres.find(separator);
    // The second search starts behind the first separator, so "1200 x 30 x 5" is rejected as well
    // as a text with no separator.
    if (at == std::string::npos || sizeInMetres.find(separator, at + separator.size()) != std::string::npos)
        return "Invalid runway size";
    const double factor = Units::sharedUnits().lengthFactor();
    const std::string unit = unitText(factor);
    auto scaled = [factor](const std::string& number) {
        // The cast cuts instead of rounding: "1200 x 30" at a factor of 3.2808399 gives 3937.008
        // and 98.43, thus "3937 ft x 98 ft". A part that does not start with a number counts as 0.
        return std::to_string(static_cast<int>(std::strtod(number.c_str(), nullptr) * factor));
    };
    return scaled(sizeInMetres.substr(0, at)) + " " + unit + " x " +
           scaled(sizeInMetres.substr(at + separator.size())) + " " + unit;
}

std::string RunwayVocabulary::formattedWithUnitRunwayLength(long long lengthFeet, long long widthFeet)
{
    return formattedWithUnitRunwaySize(lengthFeet) + " x " + formattedWithUnitRunwaySize(widthFeet);
}

int RunwayVocabulary::mainRunwayOrientation(const NSDictionary* waypoint)
{
    const auto orientation = static_cast<std::int16_t>(WaypointRecord::integer(waypoint, "main_runway_orientation"));
    // Returning here spares the declination lookup for a record without a positive direction.
    if (orientation <= 0)
        return orientation;
    return mainRunwayOrientation(orientation,
                                 MagneticDeclination::sharedDeclination()->declinationAtLon(
                                     WaypointRecord::number(waypoint, "waypoint_longitude"),
                                     WaypointRecord::number(waypoint, "waypoint_latitude")));
}

int RunwayVocabulary::mainRunwayOrientation(long long orientation, double declination)
{
    const auto magnetic = static_cast<std::int16_t>(orientation);
    if (magnetic <= 0)
        return magnetic;
    // NaN must be caught before the cast, since converting it to an integer is undefined. The cast
    // cuts towards zero: 5 with a declination of -7.5 gives -2.5, then -2.
    long long direction = std::isnan(declination) ? 0 : static_cast<long long>(magnetic + declination);
    // An axis reads the same from both ends, so 180 is added or taken off: -2 becomes 178 and 185
    // becomes 5, while 180 stays. The single step suffices for sums from -180 to 360.
    if (direction < 0)
        direction += 180;
    else if (direction >= 181)
        direction -= 180;
    return static_cast<std::uint16_t>(direction);
}
