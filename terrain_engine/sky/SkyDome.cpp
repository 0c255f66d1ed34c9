/*
 * Builds the sky mesh once, on the first call of a vertex or triangle getter, and hands out
 * pointers that stay valid because nothing changes the arrays afterwards. The constructor walks
 * the rings from bottom to top, takes each angle from RingAngle and each colour from Colour, and
 * writes the same directions for both palettes, so one triangle list serves both. Angles and
 * colours run linearly between the rows of two tables.
 */
#include "terrain_engine/sky/SkyDome.h"

#include <cmath>
#include <vector>

namespace {

// Ring angles through which the dome is laid, denser near the horizon (90).
constexpr double kAngleKnots[][2] = {{0, 0},      {1, 7.95},   {2, 15.4},   {10, 59.48}, {20, 83.6},  {30, 87.64},
                                     {36, 88.4},  {39, 89.95}, {40, 90.7},  {45, 96.17}, {55, 115.75}, {73, 180}};

// Colours of telling rings at the columns at 0, 90 and 180 degrees of azimuth.
struct ColourRow {
    int ring;
    float day[3][3];
    float dawn[3][3];
};
// Rings must rise without repeats, since Colour divides by their differences, and must span 0 to
// 73 so that each ring has a row on either side.
constexpr ColourRow kColours[] = {
    {0, {{0.090f, 0.158f, 0.305f}, {0.090f, 0.158f, 0.305f}, {0.090f, 0.158f, 0.305f}},
     {{0.046f, 0.061f, 0.111f}, {0.046f, 0.061f, 0.111f}, {0.046f, 0.061f, 0.111f}}},
    {20, {{0.623f, 0.785f, 0.905f}, {0.513f, 0.679f, 0.825f}, {0.513f, 0.678f, 0.825f}},
     {{0.237f, 0.196f, 0.271f}, {0.219f, 0.190f, 0.271f}, {0.219f, 0.190f, 0.272f}}},
    {36, {{0.942f, 0.958f, 0.965f}, {0.862f, 0.890f, 0.905f}, {0.862f, 0.889f, 0.904f}},
     {{0.633f, 0.422f, 0.385f}, {0.468f, 0.333f, 0.378f}, {0.433f, 0.317f, 0.382f}}},
    {40, {{0.903f, 0.952f, 0.971f}, {0.794f, 0.873f, 0.911f}, {0.794f, 0.873f, 0.911f}},
     {{0.808f, 0.694f, 0.514f}, {0.574f, 0.472f, 0.440f}, {0.519f, 0.413f, 0.430f}}},
    {55, {{0.335f, 0.526f, 0.797f}, {0.215f, 0.360f, 0.619f}, {0.198f, 0.334f, 0.587f}},
     {{0.428f, 0.489f, 0.612f}, {0.297f, 0.359f, 0.522f}, {0.293f, 0.354f, 0.519f}}},
    {73, {{0.141f, 0.250f, 0.489f}, {0.141f, 0.250f, 0.489f}, {0.141f, 0.250f, 0.489f}},
     {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}},
};

float Mix(float a, float b, double f)
{
    return static_cast<float>(a + (b - a) * f);
}

// The colour of a ring and column, linear between the telling rows and columns.
void Colour(int ring, int column, bool dawn, float out[3])
{
    // Mirrors the far half: column 30 takes the colours of column 10, and column 40 those of
    // column 0.
    const int d = column <= 20 ? column : 40 - column;  // azimuth distance from 0, in columns
    // Column 20 stays in segment 1 with fc = 1, because a segment 2 would read a fourth colour
    // past the end.
    const int segment = d < 10 ? 0 : 1;
    const double fc = (d - 10.0 * segment) / 10.0;
    size_t row = 0;
    // Stops at the last row but one, so that row + 1 exists. Ring 30 lies between rows 20 and 36
    // with fr = 10 / 16 = 0.625, so its day red at column 0 is about 0.822.
    while (row + 2 < std::size(kColours) && kColours[row + 1].ring <= ring)
        ++row;
    const ColourRow& a = kColours[row];
    const ColourRow& b = kColours[row + 1];
    const double fr = static_cast<double>(ring - a.ring) / (b.ring - a.ring);
    for (int c = 0; c < 3; ++c) {
        const auto& ta = dawn ? a.dawn : a.day;
        const auto& tb = dawn ? b.dawn : b.day;
        float atA = Mix(ta[segment][c], ta[segment + 1][c], fc);
        float atB = Mix(tb[segment][c], tb[segment + 1][c], fc);
        out[c] = Mix(atA, atB, fr);
    }
}

struct Dome {
    std::vector<float> day;
    std::vector<float> dawn;
    std::vector<uint16_t> triangles;

    Dome()
    {
        for (int k = 0; k < SkyDome::kRings; ++k) {
            const double t = SkyDome::RingAngle(k) * M_PI / 180.0;
            for (int c = 0; c < SkyDome::kColumns; ++c) {
                // The remainder makes column 40 an exact copy of column 0, free of the rounding of
                // sin(2 * pi), so the seam closes.
                const double azimuth = (c % 40) * 9.0 * M_PI / 180.0;
                const float direction[3] = {static_cast<float>(std::sin(t) * std::sin(azimuth)),
                                            static_cast<float>(-std::cos(t)),
                                            static_cast<float>(-std::sin(t) * std::cos(azimuth))};
                float colour[3];
                for (bool isDawn : {false, true}) {
                    std::vector<float>& target = isDawn ? dawn : day;
                    Colour(k, c, isDawn, colour);
                    target.insert(target.end(), direction, direction + 3);
                    target.insert(target.end(), colour, colour + 3);
                }
            }
        }
        for (int k = 0; k + 1 < SkyDome::kRings; ++k) {
            for (int c = 0; c + 1 < SkyDome::kColumns; ++c) {
                // The highest index is 3033, which fits 16 bits. The first quad gives 0, 1, 42 and
                // 42, 41, 0.
                const auto a = static_cast<uint16_t>(SkyDome::kColumns * k + c);
                const uint16_t next = a + 1, above = a + SkyDome::kColumns, aboveNext = above + 1;
                triangles.insert(triangles.end(), {a, next, aboveNext, aboveNext, above, a});
            }
        }
    }
};

const Dome& TheDome()
{
    // A local static is built on first use, and just once even when several threads arrive
    // together.
    static const Dome dome;
    return dome;
}

}  // namespace

double SkyDome::RingAngle(int ring)
{
    // Finds the knot at or below the ring, but not the last one, since b is the knot after it.
    // Ring 5 lies between knots 2 and 10: 15.4 + 44.08 * 3 / 8 = 31.93 degrees.
    size_t i = 0;
    while (i + 2 < std::size(kAngleKnots) && kAngleKnots[i + 1][0] <= ring)
        ++i;
    const double* a = kAngleKnots[i];
    const double* b = kAngleKnots[i + 1];
    return a[1] + (b[1] - a[1]) * (ring - a[0]) / (b[0] - a[0]);
}

const float* SkyDome::DayVertices()
{
    return TheDome().day.data();
}

const float* SkyDome::DawnVertices()
{
    return TheDome().dawn.data();
}

const uint16_t* SkyDome::Triangles()
{
    return TheDome().triangles.data();
}
