// GeoIndexCells: the one-degree cells ("geoindex") and longitude spans that
// a box around a position covers, for the waypoint queries of both layers.
// A box that crosses the ±180° meridian is cut in two, the part beyond the
// meridian folded back onto the other side, so that nothing there is lost;
// latitudes are kept inside the grid (-90 to 90).
#pragma once

#include <vector>

struct LongitudeSpan {
    double west = 0, east = 0;
};

class GeoIndexCells {
public:
    // One span, or two when the box crosses ±180° (the western part first);
    // a box wider than the world is the whole world.
    static std::vector<LongitudeSpan> longitudeSpans(double west, double east);
    // Cells of every whole degree the box touches: for each span, longitudes
    // floor(west) to ceil(east) - 1 from west to east and, within one
    // longitude, latitudes floor(south) to ceil(north) - 1 from south to
    // north, the latitudes kept within -90 to 89.
    static std::vector<int> cellsForBox(double west, double east, double south, double north);
};
