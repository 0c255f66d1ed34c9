/*
 * Keeps a cell's height range and works out its points on and above the sphere when they are asked
 * for. SetRange marks the height points of both precisions as out of date, and Points calls Fill,
 * which computes what the flags show as missing. Each precision has its own storage and flag bits,
 * so asking for one does not fill the other.
 */
#include "terrain_engine/terrain/TileDesc.h"

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"

void TileDesc::SetRange(double min, double mid, double max)
{
    // Setting the same range again must return here, or the height points would be dropped and
    // recomputed for nothing.
    if ((flags & kRangeFromMesh) || ((flags & kRangeKnown) && min == minHeight && mid == midHeight && max == maxHeight))
        return;
    minHeight = min;
    midHeight = mid;
    maxHeight = max;
    // 0xC1 is kRangeKnown with both height point bits. The centre bits stay set, as the centre
    // does not depend on the range.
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

namespace {

// The cell centre at a radius, in T arithmetic throughout.
template <typename T>
void CentreAt(const TileDesc& desc, T radius, T out[3])
{
    // Cells are 11.25 degrees wide at level 0 and halve with each level. Level 9, x 8616, y 6226
    // has its centre near longitude 9.327, latitude 46.813. The level must be set first, as the
    // default of -1 is no valid shift count.
    const T edge = static_cast<T>(11.25) / static_cast<T>(1 << desc.level);
    const T toRadians = static_cast<T>(kDegreesToRadians);
    const T lon = ((static_cast<T>(desc.x) + static_cast<T>(0.5)) * edge - static_cast<T>(180)) * toRadians;
    const T lat = ((static_cast<T>(desc.y) + static_cast<T>(0.5)) * edge - static_cast<T>(90)) * toRadians;
    out[0] = radius * std::cos(lat) * std::cos(lon);
    out[1] = radius * std::cos(lat) * std::sin(lon);
    out[2] = radius * std::sin(lat);
}

template <typename T>
void Fill(TileDesc& desc, CellPoints<T>& points, int32_t centreKnown, int32_t pointsKnown, bool heights)
{
    const T radius = static_cast<T>(kEarthRadius);
    if (!(desc.flags & centreKnown)) {
        CentreAt(desc, radius, points.centre);
        desc.flags |= centreKnown;
    }
    // Without heights, min, mid and max may still hold the points of an earlier range.
    if (heights && !(desc.flags & pointsKnown)) {
        CentreAt(desc, radius + static_cast<T>(desc.minHeight), points.min);
        CentreAt(desc, radius + static_cast<T>(desc.midHeight), points.mid);
        CentreAt(desc, radius + static_cast<T>(desc.maxHeight), points.max);
        desc.flags |= pointsKnown;
    }
}

}  // namespace

template <>
const CellPoints<double>& TileDesc::Points<double>(bool heights)
{
    // The reference returned is to the cache itself, so later calls change what the caller sees
    // through it.
    Fill(*this, points64, kCentre64Known, kPoints64Known, heights);
    return points64;
}

template <>
const CellPoints<float>& TileDesc::Points<float>(bool heights)
{
    Fill(*this, points32, kCentre32Known, kPoints32Known, heights);
    return points32;
}
