#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/terrain/SunSkyMatrices.h"

namespace {

// Column-major 4 x 4 times a direction.
void Turn(const float m[16], const double in[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2];
}

void ExpectMatrix(const float actual[16], const float expected[16])
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

SunSkyCamera Level3D(int sunMode)
{
    return {true, 0, 0, 0, false, 1, 0, sunMode, 180, 30};
}

TEST(SunSkyMatrices, FixedTurnsOfTheSunModes)
{
    SunSkyMatrices m;
    // A level camera looking north: sun mode 3 turns only by the fixed pair,
    // and the sky is stood up about y.
    m.Compute(Level3D(3));
    EXPECT_TRUE(m.sunValid);
    const float turned[16] = {0.707f, 0.5f, 0, 0, -0.5f, 0.707f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(m.sun[0], turned);
    const float upright[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    ExpectMatrix(m.sky[0], upright);
    // 2D, sun mode 2: half a turn about z, then the fixed tilt about y.
    m.Compute({false, 0, -90, 0, false, 1, 0, 2, 180, 30});
    const float tilted[16] = {-0.5f, 0, 0.707f, 0, 0, -1, 0, 0, 0.707f, 0, 0.5f, 0, 0, 0, 0, 1};
    ExpectMatrix(m.sun[0], tilted);
    const float halfTurn[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(m.sky[0], halfTurn);
}

TEST(SunSkyMatrices, WithoutASunOnlyTheSkyTurns)
{
    struct Case {
        SunSkyCamera withSun;  // sun mode 1 with the sun at heading 90: no turn of its own
    } cases[] = {{{true, 30, -10, 5, false, 1, 0, 1, 90, 40}}, {{true, 200, 20, -15, true, 0.6, 0.8, 1, 90, 0}}};
    for (const Case& c : cases) {
        SunSkyCamera without = c.withSun;
        without.sunMode = 0;
        SunSkyMatrices sun, sky;
        sun.Compute(c.withSun);
        sky.Compute(without);
        EXPECT_TRUE(sun.sunValid);
        EXPECT_FALSE(sky.sunValid);
        for (int v = 0; v < 3; ++v) {
            ExpectMatrix(sky.sky[v], sun.sky[v]);
            ExpectMatrix(sky.sun[v], kIdentity);
        }
    }
    // 2D: the sky turns about the vertical by the heading less a quarter turn.
    SunSkyMatrices m;
    m.Compute({false, 30, -90, 0, false, 1, 0, 0, 180, 30});
    double east[3] = {1, 0, 0}, out[3];
    Turn(m.sky[0], east, out);
    EXPECT_NEAR(out[0], 0.5, 1e-6);
    EXPECT_NEAR(out[1], -std::sqrt(3.0) / 2, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
}

TEST(SunSkyMatrices, SideViewsTurnAboutTheVertical)
{
    const double a = 50 * M_PI / 180;
    SunSkyCamera camera{true, 75, -20, 10, true, std::cos(a), std::sin(a), 1, 135, 35};
    SunSkyMatrices m;
    m.Compute(camera);
    // Each side view is the centre view seen after a turn of -A or +A about y.
    const double probes[2][3] = {{0.3, -0.5, 0.8}, {1, 0, 0}};
    for (const auto& probe : probes) {
        for (int side = 1; side <= 2; ++side) {
            const double s = side == 1 ? -std::sin(a) : std::sin(a), c = std::cos(a);
            for (const auto* pair : {&m.sun, &m.sky}) {
                double centre[3], turned[3];
                Turn((*pair)[0], probe, centre);
                Turn((*pair)[side], probe, turned);
                EXPECT_NEAR(turned[0], c * centre[0] + s * centre[2], 1e-5);
                EXPECT_NEAR(turned[1], centre[1], 1e-5);
                EXPECT_NEAR(turned[2], -s * centre[0] + c * centre[2], 1e-5);
            }
        }
    }
    // 2D modes have no side matrices.
    camera.is3D = false;
    m.Compute(camera);
    for (int side = 1; side <= 2; ++side) {
        ExpectMatrix(m.sun[side], kIdentity);
        ExpectMatrix(m.sky[side], kIdentity);
    }
}

}  // namespace
