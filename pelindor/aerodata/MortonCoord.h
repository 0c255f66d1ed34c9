// Morton codes of positions (the bits of a Mercator ordinate and of a
// longitude ordinate interleaved, y above x in each pair) and the sorted code
// ranges that cover a circle, for an indexed "BETWEEN" search of a code
// column followed by an exact distance test.
#pragma once

#include <cstdint>
#include <vector>

class BaseString;

class MortonCoord {
public:
    // The Mercator ordinate of a latitude in degrees, ±π mapped to ±2³¹ and
    // continued linearly beyond 76.476° (saturated at the poles).
    static int32_t mercatorY(double latitude);
    // The longitude ordinate: 2³² per turn, 0 at Greenwich, wrapping at 180°.
    static int32_t longitudeX(double longitude);
    // Bit 2i is bit i of x and bit 2i + 1 bit i of y.
    static int64_t interleaveMorton(int32_t y, int32_t x);
    static int64_t codeForPosition(double latitude, double longitude);
    // The position of a code, to the resolution of the ordinates.
    static void decodeMorton(int64_t code, double* latitude, double* longitude);

    // Inclusive, ascending, disjoint ranges [start0, end0, start1, end1, ...]
    // covering the circle (centre in degrees, radius in radians), whose
    // cells cover at most `factor` times the circle's area.
    static std::vector<int64_t> getMortonRangesForArea(double longitude, double latitude, double radius,
                                                       double factor);
    // "\"column\" BETWEEN start AND end OR ..." without the final " OR ", a
    // new string owned by the current pool.
    static BaseString* rangesToSQL(const std::vector<int64_t>& ranges, const BaseString* column);
};
