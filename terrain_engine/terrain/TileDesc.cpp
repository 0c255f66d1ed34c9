#include "terrain_engine/terrain/TileDesc.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

void TileDesc::SetRange(double min, double mid, double max)
{
    if ((flags & kRangeFromMesh) || ((flags & kRangeKnown) && min == minHeight && mid == midHeight && max == maxHeight))
        return;
    minHeight = min;
    midHeight = mid;
    maxHeight = max;
    flags = (flags & ~0xC1) | kRangeKnown;
}

bool TileDesc::GetRange(double* min, double* mid, double* max) const
{
    if (!(flags & (kRangeKnown | kRangeFromMesh)))
        return false;
    *min = minHeight;
    *mid = midHeight;
    *max = maxHeight;
    return true;
}

void TileDesc::CentreAt(double radius, double out[3]) const
{
    const double edge = 11.25 / static_cast<double>(1 << level);
    const double lon = ((x + 0.5) * edge - 180.0) * kDegreesToRadians;
    const double lat = ((y + 0.5) * edge - 90.0) * kDegreesToRadians;
    out[0] = radius * std::cos(lat) * std::cos(lon);
    out[1] = radius * std::cos(lat) * std::sin(lon);
    out[2] = radius * std::sin(lat);
}

const double* TileDesc::Centre()
{
    if (!(flags & kCentreKnown)) {
        CentreAt(kEarthRadius, centre);
        flags |= kCentreKnown;
    }
    return centre;
}

void TileDesc::ComputePoints()
{
    if (flags & kPointsKnown)
        return;
    CentreAt(kEarthRadius + minHeight, minPoint);
    CentreAt(kEarthRadius + midHeight, midPoint);
    CentreAt(kEarthRadius + maxHeight, maxPoint);
    flags |= kPointsKnown;
}
