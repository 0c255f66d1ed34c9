/*
 * Checks the sky's constant data through its public pointers: angles, unit directions, colours at
 * and between table rows, and index order. Vertex v starts at float 6 * v.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/sky/SkyDome.h"

namespace {

TEST(SkyDome, RingsFromBelowToAboveWithTheHorizonBandDense)
{
    EXPECT_EQ(SkyDome::kVertexCount, 3034);
    EXPECT_EQ(SkyDome::kTriangleCount, 5840);
    struct Knot {
        int ring;
        double angle;
    } knots[] = {{0, 0}, {1, 7.95}, {10, 59.48}, {36, 88.4}, {40, 90.7}, {55, 115.75}, {73, 180}};
    // The last knot, ring 73, is reached as the end of its segment, the others as the start of
    // theirs.
    for (const Knot& k : knots)
        EXPECT_DOUBLE_EQ(SkyDome::RingAngle(k.ring), k.angle) << k.ring;
    for (int k = 1; k < SkyDome::kRings; ++k)
        EXPECT_GT(SkyDome::RingAngle(k), SkyDome::RingAngle(k - 1)) << k;

    const float* day = SkyDome::DayVertices();
    // The first vertex, one inside the dome and the very last, 3033.
    for (int v : {0, 41 * 20 + 10, 41 * 73 + 40}) {
        const float* d = day + 6 * v;
        EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5) << v;
    }
    EXPECT_FLOAT_EQ(day[1], -1.0f);                  // ring 0 looks straight down
    EXPECT_NEAR(day[6 * (41 * 73) + 1], 1.0f, 1e-6);  // ring 73 straight up
    // Column 40 repeats column 0; column 10 lies at azimuth 90 (x = r).
    const float* ring20 = day + 6 * 41 * 20;
    for (int c = 0; c < 6; ++c)
        EXPECT_FLOAT_EQ(ring20[c], ring20[6 * 40 + c]);
    EXPECT_NEAR(ring20[6 * 10], std::sin(83.6 * M_PI / 180), 1e-5);
}

TEST(SkyDome, PalettesAtTheirTellingRowsAndTrianglesInRingOrder)
{
    const float* day = SkyDome::DayVertices();
    const float* dawn = SkyDome::DawnVertices();
    // The 3 skips the direction, so the result points at red.
    auto colour = [](const float* vertices, int ring, int column) { return vertices + 6 * (41 * ring + column) + 3; };
    EXPECT_FLOAT_EQ(colour(day, 36, 0)[0], 0.942f);
    EXPECT_FLOAT_EQ(colour(day, 36, 10)[1], 0.890f);
    EXPECT_FLOAT_EQ(colour(dawn, 40, 20)[2], 0.430f);
    EXPECT_FLOAT_EQ(colour(dawn, 40, 30)[0], 0.574f);  // mirrors column 10
    EXPECT_FLOAT_EQ(colour(dawn, 73, 5)[0], 0.0f);
    // Between telling rows the colours run on: brighter toward the horizon band.
    EXPECT_GT(colour(day, 30, 0)[0], colour(day, 20, 0)[0]);
    EXPECT_LT(colour(day, 30, 0)[0], colour(day, 36, 0)[0]);

    const uint16_t* t = SkyDome::Triangles();
    const uint16_t first[6] = {0, 1, 42, 42, 41, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t[i], first[i]);
    // Steps back two triangles, to the quad at ring 72, column 39. It starts at vertex 2991, and
    // its opposite corner, 42 further on, is the last vertex, 3033.
    const uint16_t* last = t + 3 * (SkyDome::kTriangleCount - 2);
    EXPECT_EQ(last[0], 41 * 72 + 39);
    EXPECT_EQ(last[3], 41 * 72 + 39 + 42);
}

}  // namespace
