#pragma once

#include <cstdint>
#include <vector>

#include "tools/map_package/MapFeatures.h"
#include "tools/map_package/ReliefSurface.h"
#include "tools/map_package/TileGrid.h"

// Draws the map's 512-pixel tiles with the platform's drawing calls: sea,
// shaded land, coastlines, borders, places by the level's population
// threshold and the "not for navigation" mark.
class TileRenderer {
public:
    // A disc drawn in another style (contour tints) by the masked tiles.
    struct Inset {
        GeoPoint centre;
        double radius;  // degrees of latitude
    };
    struct Picture {
        std::vector<uint8_t> rgba;  // rows of 512 RGBA pixels, the top row first
        std::vector<uint8_t> mask;  // rows of 512 grey bytes: white where the picture shows
    };

    TileRenderer(const MapFeatures& features, const ReliefSurface& relief) : features_(features), relief_(relief) {}

    // The opaque base map tile.
    std::vector<uint8_t> render(const TileGrid::Tile& tile) const;
    // The inset's tile: contour-tinted relief with the inset's outline, and the
    // mask that keeps only the disc.
    Picture renderInset(const TileGrid::Tile& tile, const Inset& inset) const;
    // The smallest population of the places a tile of the level names.
    static long populationThreshold(int code);

private:
    const MapFeatures& features_;
    const ReliefSurface& relief_;
};
