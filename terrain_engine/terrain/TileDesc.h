#pragma once

#include <cstdint>

// The centre of a cell on the sphere, and at the heights of its range, in
// earth-centred metres of one precision.
template <typename T>
struct CellPoints {
    T centre[3] = {};
    T min[3] = {};
    T mid[3] = {};
    T max[3] = {};
};

// A cell of the tile grid as a view sees it: its identity, its height range and
// a cache of its points in double and in single precision, each computed with
// its own arithmetic.
struct TileDesc {
    enum Flags : int32_t {
        kRangeKnown = 0x1,
        kRangeFromMesh = 0x2,
        kCentre64Known = 0x10,
        kCentre32Known = 0x20,
        kPoints64Known = 0x40,
        kPoints32Known = 0x80,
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
    CellPoints<double> points64;
    CellPoints<float> points32;

    // Stores a height range taken from the parent unless the cell's own mesh gave one.
    void SetRange(double min, double mid, double max);
    bool GetRange(double* min, double* mid, double* max) const;
    // The points in precision T (float or double), computed on first use: the
    // centre once, the height points again after a range change when asked for.
    template <typename T>
    const CellPoints<T>& Points(bool heights);
};

template <>
const CellPoints<double>& TileDesc::Points<double>(bool heights);
template <>
const CellPoints<float>& TileDesc::Points<float>(bool heights);
