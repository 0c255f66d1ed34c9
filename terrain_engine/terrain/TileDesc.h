#pragma once

#include <cstdint>

// A cell of the tile grid as a view sees it: its identity and a cache of its
// centre on the sphere at the heights of its range, in earth-centred metres.
struct TileDesc {
    enum Flags : int32_t {
        kRangeKnown = 0x1,
        kRangeFromMesh = 0x2,
        kCentreKnown = 0x10,
        kPointsKnown = 0x40,
        kSeen = 0x100,
        kKept = 0x200,
    };

    int32_t view = -1;
    int32_t level = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 1;
    int32_t flags = 0;
    double minHeight = 0;
    double midHeight = 0;
    double maxHeight = 0;
    double centre[3] = {};
    double minPoint[3] = {};
    double midPoint[3] = {};
    double maxPoint[3] = {};

    // Stores a height range taken from the parent unless the cell's own mesh gave one.
    void SetRange(double min, double mid, double max);
    bool GetRange(double* min, double* mid, double* max) const;
    const double* Centre();
    // The three height points, computed on first use after a range change.
    void ComputePoints();
    // The cell centre at a radius from the earth's centre.
    void CentreAt(double radius, double out[3]) const;
};
