#include "tools/map_package/LandMask.h"

bool LandMask::isLand(double lon, double lat) const
{
    bool inside = false;
    for (const GeoLine& ring : features_.land) {
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const GeoPoint& a = ring[i];
            const GeoPoint& b = ring[j];
            if ((a.lat > lat) != (b.lat > lat) && lon < a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat))
                inside = !inside;
        }
    }
    return inside;
}
