/*
 * Checks the direction of the rotations, the order in which operations act, and the float
 * conversions, mostly by sending unit vectors through a matrix.
 */
#include <gtest/gtest.h>

#include "terrain_engine/geometry/EngineMatrix.h"

namespace {

void ExpectPoint(const float p[3], float x, float y, float z)
{
    EXPECT_NEAR(p[0], x, 1e-6);
    EXPECT_NEAR(p[1], y, 1e-6);
    EXPECT_NEAR(p[2], z, 1e-6);
}

TEST(EngineMatrix, RotationsActFirstOnThePoint)
{
    EngineMatrix m;
    m.RotateZDeg(90);
    // Column 0 is the image of the x axis, (0, 1, 0), and column 1 that of the y axis, (-1, 0, 0).
    EXPECT_NEAR(m.m[0], 0, 1e-12);
    EXPECT_NEAR(m.m[1], 1, 1e-12);
    EXPECT_NEAR(m.m[4], -1, 1e-12);
    EXPECT_NEAR(m.m[5], 0, 1e-12);
    const float x[3] = {1, 0, 0};
    float out[3];
    m.TransformPoint(x, out);
    ExpectPoint(out, 0, 1, 0);

    struct { void (EngineMatrix::*rotate)(double); float in[3]; float expected[3]; } cases[] = {
        {&EngineMatrix::RotateYDeg, {0, 0, 1}, {1, 0, 0}},
        {&EngineMatrix::RotateXDeg, {0, 1, 0}, {0, 0, 1}},
    };
    for (auto& c : cases) {
        EngineMatrix r;
        (r.*c.rotate)(90);
        r.TransformPoint(c.in, out);
        ExpectPoint(out, c.expected[0], c.expected[1], c.expected[2]);
    }
}

TEST(EngineMatrix, TranslationScaleAndStorage)
{
    EngineMatrix m;
    // The scale was called last and acts first: x = 1 becomes 2, then 3 after the shift. The other
    // order would give 4.
    m.Translate(1, 2, 3);
    m.ScaleX(2);
    const float x[3] = {1, 0, 0};
    float out[3];
    m.TransformPoint(x, out);
    ExpectPoint(out, 3, 2, 3);

    EngineMatrix t;
    t.Translate(5, 5, 5);
    t.TransformVector(x, out);
    ExpectPoint(out, 1, 0, 0);

    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = 0.1f * static_cast<float>(i) - 0.7f;
    EngineMatrix loaded;
    loaded.LoadFloats(values);
    float stored[16];
    loaded.StoreFloats(stored);
    // Float to double and back is exact, hence the comparison without a tolerance.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(stored[i], values[i]);
}

}  // namespace
