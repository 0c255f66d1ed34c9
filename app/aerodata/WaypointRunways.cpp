#include "app/aerodata/WaypointRunways.h"

#include <cmath>
#include <iterator>

#include "app/common/Units.h"

namespace {

constexpr double kFeetPerMetre = 3.2808399;

const char* const kSurfaces[] = {"Unknown", "Asphalt", "Concrete", "Grass", "Gravel",
                                 "Dirt",    "Sand",    "Snow",     "Ice",   "Water"};

} // namespace

std::string WaypointRunways::surfaceForSurfaceID(long long code)
{
    return code > 0 && code < static_cast<long long>(std::size(kSurfaces)) ? kSurfaces[code] : kSurfaces[0];
}

std::string WaypointRunways::formattedWithUnitRunwaySize(long long lengthFeet)
{
    const double factor = Units::sharedUnits().lengthFactor();
    return std::to_string(std::lround(static_cast<double>(lengthFeet) * factor / kFeetPerMetre)) +
           (factor > 1 ? " ft" : " m");
}

std::string WaypointRunways::formattedWithUnitRunwayLength(long long lengthFeet, long long widthFeet)
{
    return formattedWithUnitRunwaySize(lengthFeet) + " x " + formattedWithUnitRunwaySize(widthFeet);
}
