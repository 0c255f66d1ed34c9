#include "pelindor/aerodata/GeoIndexCells.h"

#include <algorithm>
#include <cmath>

std::vector<LongitudeSpan> GeoIndexCells::longitudeSpans(double west, double east)
{
    if (east - west >= 360)
        return {{-180, 180}};
    if (west < -180)
        return {{west + 360, 180}, {-180, east}};
    if (east > 180)
        return {{west, 180}, {-180, east - 360}};
    return {{west, east}};
}

std::vector<int> GeoIndexCells::cellsForBox(double west, double east, double south, double north)
{
    std::vector<int> cells;
    const int latitudeMin = std::max(static_cast<int>(std::floor(south)), -90);
    const int latitudeMax = std::min(static_cast<int>(std::ceil(north)), 90);
    for (const LongitudeSpan& span : longitudeSpans(west, east)) {
        const int longitudeMin = std::max(static_cast<int>(std::floor(span.west)), -180);
        const int longitudeMax = std::min(static_cast<int>(std::ceil(span.east)), 180);
        for (int longitude = longitudeMin; longitude < longitudeMax; ++longitude) {
            for (int latitude = latitudeMin; latitude < latitudeMax; ++latitude)
                cells.push_back(latitude * 360 + longitude + 32580);
        }
    }
    return cells;
}
