/*
 * Checks the placeholder dome through its public arrays and draw record. The first test builds
 * tiles at levels 0 and 15 and compares vertex layout, border depth and indices with values worked
 * out by hand, then tries a level outside the grid. The second follows the normal mode through
 * build, draw, switch and redraw, and watches the stale flag and the buffer names that come back
 * through the release list.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/mesh/TileBoundsGeometry.h"

namespace {

float Length(const float* p, const double origin[3], const double axes[3][3])
{
    // Earth-centred distance of a tile-frame point.
    double e[3];
    // The rows of axes are the tile's axes in Earth-centred coordinates, so the point is the
    // origin plus each axis times its component.
    for (int c = 0; c < 3; ++c)
        e[c] = origin[c] + axes[0][c] * p[0] + axes[1][c] * p[1] + axes[2][c] * p[2];
    return static_cast<float>(std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
}

TEST(TileBoundsGeometry, DomeOverTheCellWithAHangingBorder)
{
    for (bool interleaved : {true, false}) {
        TileBoundsGeometry g;
        ASSERT_EQ(BuildTileBounds(g, 0, 5, 7, interleaved, false, nullptr), 0);
        EXPECT_EQ(g.vertices.Count(), 17);
        EXPECT_EQ(g.ringCount, 16);
        // Eight dome triangles are left when the 16 border triangles are taken from 24.
        EXPECT_EQ(g.triangleCount - g.borderCount, 8);
        const float* centre = g.vertices.At(16, VertexArray::kPosition);
        const float* centreGeo = g.vertices.At(16, VertexArray::kGeographic);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(centre[c], 0.0f, 1e-3f);
            EXPECT_EQ(centreGeo[c], 0.0f);
        }
        for (int corner = 0; corner < 4; ++corner) {
            // The ring is eight pairs, upper vertex first, with a corner at every second pair:
            // vertices 0, 4, 8 and 12.
            const float* p = g.vertices.At(4 * corner, VertexArray::kPosition);
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(g.corners[corner][c], p[c]);
        }
        // Cell -123.75..-112.5, -11.25..0: vertex 1 lies 1 % outside its south-west corner, 25 km down.
        const float* geo = g.vertices.At(1, VertexArray::kGeographic);
        // The cell is 11.25 degrees wide, so 1 % is 0.1125 and -123.75 becomes -123.8625.
        EXPECT_NEAR(g.frame.centreLon + geo[0], -123.8625, 1e-5);
        EXPECT_NEAR(g.frame.centreLat + geo[1], -11.3625, 1e-5);
        EXPECT_EQ(geo[2], -25000.0f);
        EXPECT_NEAR(Length(g.vertices.At(1, VertexArray::kPosition), g.frame.origin, g.frame.axes),
                    kEarthRadius - 25000, 1.0);
        EXPECT_NEAR(Length(g.vertices.At(8, VertexArray::kPosition), g.frame.origin, g.frame.axes), kEarthRadius,
                    1.0);
        EXPECT_EQ(g.indices.Width(), 8);
        // Triangles 0 to 7 are the dome, so triangle 9 is the second of the border.
        EXPECT_EQ(g.indices.At(3 * 9), 1u);  // (1, 3, 2)
    }
    TileBoundsGeometry deep;
    ASSERT_EQ(BuildTileBounds(deep, 15, 100, 100, true, false, nullptr), 0);
    // The border depth halves with each level: 25000 m / 2^15 is about 0.76 m.
    EXPECT_FLOAT_EQ(deep.vertices.At(3, VertexArray::kGeographic)[2], -25000.0f / 32768.0f);
    // The failed build has already reset the level 15 tile held here, so nothing of it may remain
    // built.
    EXPECT_EQ(BuildTileBounds(deep, 16, 0, 0, true, false, nullptr), -1);
    EXPECT_FALSE(deep.IsBuilt());
}

TEST(TileBoundsGeometry, LocalNormalsBelowLevelSixAndModeSwitches)
{
    // Declared before the geometries, so it is destroyed after them and outlives the release in
    // their destructors.
    BufferReleaseList released;
    TileBoundsGeometry coarse, fine, reference;
    BuildTileBounds(coarse, 5, 3, 3, true, true, &released);
    BuildTileBounds(fine, 6, 40, 70, true, true, &released);
    BuildTileBounds(reference, 5, 3, 3, true, false, nullptr);
    EXPECT_TRUE(coarse.localNormals);
    EXPECT_FALSE(fine.localNormals);
    for (int v = 0; v < 17; ++v)
        EXPECT_EQ(coarse.vertices.At(v, VertexArray::kNormal)[2], 1.0f);
    // At level 6 the request is ignored; a corner's normal leans away from the tile's centre axis,
    // so its z stays under 1.
    EXPECT_LT(fine.vertices.At(0, VertexArray::kNormal)[2], 1.0f);

    TileCamera camera;
    szrMeshDraw draw;
    float mv[16];
    coarse.FillDrawRecord(camera, &draw, mv, 1, 0);
    EXPECT_FALSE(coarse.buffersStale);
    *draw.vertexBufferId = 31;
    *draw.indexBufferId = 32;
    coarse.SetNormalMode(true);  // already local: nothing changes
    EXPECT_FALSE(coarse.buffersStale);
    coarse.SetNormalMode(false);
    EXPECT_TRUE(coarse.buffersStale);
    for (int v = 0; v < 17; ++v) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(coarse.vertices.At(v, VertexArray::kNormal)[c], reference.vertices.At(v, VertexArray::kNormal)[c],
                        1e-6);
    }
    // The next record hands the stale buffers back for deletion.
    coarse.FillDrawRecord(camera, &draw, mv, 1, 0);
    EXPECT_EQ(*draw.vertexBufferId, 0u);
    uint32_t name = 0;
    ASSERT_TRUE(released.Pop(&name));
    EXPECT_EQ(name, 31u);
    ASSERT_TRUE(released.Pop(&name));
    EXPECT_EQ(name, 32u);
    EXPECT_EQ(draw.vertexCount, 17);
    EXPECT_EQ(draw.triangleCount, 24);
    EXPECT_EQ(draw.skirtCount, 16);
    EXPECT_NE(draw.indices8, nullptr);
    EXPECT_EQ(draw.indices16, nullptr);
    // Interleaved vertices put the normal three floats after the position.
    EXPECT_EQ(draw.normals - draw.positions, 3);
}

}  // namespace
