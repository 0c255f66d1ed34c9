#pragma once

#include <string>

#include "tools/map_package/GeoBox.h"
#include "tools/map_package/MapFeatures.h"

// Reads the countries of a TopoJSON topology (world-atlas): the country rings
// that reach into the extent become land, arcs that two countries share
// become borders and arcs of one country coastlines.
class WorldAtlasReader {
public:
    [[nodiscard]] static bool read(const std::string& path, const GeoBox& extent, MapFeatures& features,
                                   std::string& error);
};
