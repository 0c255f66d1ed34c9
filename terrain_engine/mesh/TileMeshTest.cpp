/*
 * Checks the shared parts of a tile mesh: index widths, frame and box, side strips, normal
 * conversion, height lookup, borrowing a parent's mesh and the draw record. Most tests start from
 * BuildLattice, whose plane of heights and upward normals make the expected values computable by
 * hand. Its single skirt triangle comes last in the index list and its vertex last in the array,
 * so a test can tell surface from skirt. Both vertex layouts, interleaved and separate, are used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

// A lattice of n x n vertices over the tile (level 0 tile 16, 8: 0..11.25
// degrees) with heights from a plane, local up normals, and one skirt
// triangle hanging outside the south-west corner.
void BuildLattice(TileMesh& mesh, int n, bool interleaved)
{
    mesh.Reset();
    mesh.source = 0;
    mesh.level = 0;
    mesh.x = 16;
    mesh.y = 8;
    // The height range must be set before SetLocalFrame, which uses it for the box corners.
    mesh.minHeight = 0;
    mesh.maxHeight = 3000;
    ASSERT_TRUE(mesh.SetLocalFrame());
    // The extra vertex belongs to the skirt triangle.
    mesh.vertices.Allocate(n * n + 1, interleaved);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            float* geo = mesh.vertices.At(j * n + i, VertexArray::kGeographic);
            // Offsets from the tile's centre, from -5.625 to 5.625; with n = 5 the step is 2.8125
            // degrees.
            geo[0] = -5.625f + 11.25f * i / (n - 1);
            geo[1] = -5.625f + 11.25f * j / (n - 1);
            // 100 m at the centre, 20 m more per degree east and 10 m less per degree north.
            geo[2] = 100.0f + 20.0f * geo[0] - 10.0f * geo[1];
            mesh.vertices.At(j * n + i, VertexArray::kNormal)[2] = 1.0f;
        }
    }
    float* skirt = mesh.vertices.At(n * n, VertexArray::kGeographic);
    skirt[0] = skirt[1] = -7.0f;
    // Two triangles per cell plus the skirt: n = 3 gives 2 * 2 * 2 + 1 = 9.
    mesh.triangleCount = 2 * (n - 1) * (n - 1) + 1;
    mesh.skirtCount = 1;
    mesh.indices.Allocate(mesh.triangleCount, n * n + 1, 32768);
    int t = 0;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            // South-west vertex of the cell, which is split along the diagonal to its north-east
            // one, both halves counter-clockwise seen from above.
            auto a = static_cast<uint32_t>(j * n + i);
            mesh.indices.PutTriangle(t++, a, a + 1, a + n + 1);
            mesh.indices.PutTriangle(t++, a, a + n + 1, a + n);
        }
    }
    // Last in the list, because skirtCount is counted from the end.
    mesh.indices.PutTriangle(t, 0, static_cast<uint32_t>(n * n), 1);
    mesh.localNormals = true;
}

TEST(TileMesh, IndexWidthFollowsTheVertexCount)
{
    struct Case {
        // Each pair of cases sits on a limit and one past it. 256 vertices still fit 8 bits since
        // the highest index is 255, and likewise 65536 fit 16 bits.
        int vertices, limit, width;
    } cases[] = {{256, 32768, 8}, {257, 32768, 16}, {32768, 32768, 16}, {32769, 32768, 32},
                 {65536, 65536, 16}, {65537, 65536, 32}};
    for (const Case& c : cases) {
        TriangleIndices indices;
        indices.Allocate(2, c.vertices, c.limit);
        EXPECT_EQ(indices.Width(), c.width) << c.vertices;
        // Only the accessor of the width in use returns a pointer.
        EXPECT_EQ(indices.Bytes() != nullptr, c.width == 8);
        EXPECT_EQ(indices.Shorts() != nullptr, c.width == 16);
        EXPECT_EQ(indices.Words() != nullptr, c.width == 32);
        // Stores the highest index allowed as the third corner of triangle 1, slot 3 * 1 + 2 = 5,
        // so a width too narrow would show as a cut value.
        indices.PutTriangle(1, 0, 1, static_cast<uint32_t>(c.vertices - 1));
        EXPECT_EQ(indices.At(5), static_cast<uint32_t>(c.vertices - 1));
    }
}

TEST(TileMesh, LocalFrameAndBoxOfATile)
{
    TileMesh mesh;
    BuildLattice(mesh, 3, true);
    double lon, lat;
    mesh.GetCentre(&lon, &lat);
    EXPECT_DOUBLE_EQ(lon, 5.625);
    EXPECT_DOUBLE_EQ(lat, 5.625);
    double length = std::sqrt(mesh.frame.origin[0] * mesh.frame.origin[0] + mesh.frame.origin[1] * mesh.frame.origin[1]
                              + mesh.frame.origin[2] * mesh.frame.origin[2]);
    // The origin lies on the sphere itself, at height 0.
    EXPECT_NEAR(length, kEarthRadius, 1e-3);
    EXPECT_FLOAT_EQ(mesh.frame.halfLonExtent, 5.625f);
    for (int i = 0; i < 4; ++i) {
        // Corners at height 0 fall below the plane touching the sphere at the centre, because the
        // surface curves away from it.
        EXPECT_LT(mesh.boxCorners[i][2], 0.0f);
        // The top corners lie 3000 m further out along the same radius.
        EXPECT_GT(mesh.boxCorners[i + 4][2], mesh.boxCorners[i][2]);
    }
    EXPECT_LT(mesh.boxCorners[0][0], 0.0f);  // south-west: west and south of the centre
    EXPECT_LT(mesh.boxCorners[0][1], 0.0f);
    EXPECT_GT(mesh.boxCorners[2][0], 0.0f);
}

TEST(TileMesh, SideStripsJoinPairsToTheClosingPair)
{
    TileMesh mesh;
    mesh.indices.Allocate(8, 20, 32768);
    // Pairs (0, 1), (2, 3), (4, 5) and the closing (6, 7) make three quads of two triangles; the
    // result is the number of triangles written.
    EXPECT_EQ(mesh.AddSideStrip(0, 0, 2, 6), 6);
    const uint32_t expected[] = {0, 1, 3, 3, 2, 0, 2, 3, 5, 5, 4, 2, 4, 5, 7, 7, 6, 4};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(mesh.indices.At(i), expected[i]) << i;
    // With no steps in between, the first pair joins the closing pair (10, 11) directly. Writing
    // starts at triangle 6, which is index 18.
    EXPECT_EQ(mesh.AddSideStrip(6, 0, 0, 10), 2);
    const uint32_t closing[] = {0, 1, 11, 11, 10, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.indices.At(18 + i), closing[i]) << i;
}

TEST(TileMesh, NormalsRoundTripBetweenFrames)
{
    for (bool interleaved : {true, false}) {
        TileMesh mesh;
        BuildLattice(mesh, 4, interleaved);
        // Cleared so the next lines show that only a real conversion marks the buffers stale.
        mesh.buffersStale = false;
        mesh.SetNormalMode(true);  // already local
        EXPECT_FALSE(mesh.buffersStale);
        mesh.SetNormalMode(false);
        EXPECT_TRUE(mesh.tileNormals);
        EXPECT_TRUE(mesh.buffersStale);
        // A local up normal becomes the sphere's normal at the vertex.
        for (int v : {0, 5, 15}) {
            const float* geo = mesh.vertices.At(v, VertexArray::kGeographic);
            double vlon = (mesh.frame.centreLon + geo[0]) * kDegreesToRadians;
            double vlat = (mesh.frame.centreLat + geo[1]) * kDegreesToRadians;
            float radial[3];
            mesh.frame.RadialToTile(std::cos(vlon), std::sin(vlon), std::cos(vlat), std::sin(vlat), radial);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(mesh.vertices.At(v, VertexArray::kNormal)[c], radial[c], 1e-6);
        }
        mesh.SetNormalMode(true);
        // Covers the 16 lattice vertices; number 16 is the skirt's, which was given no normal.
        for (int v = 0; v < 16; ++v) {
            const float* n = mesh.vertices.At(v, VertexArray::kNormal);
            EXPECT_NEAR(n[0], 0.0f, 1e-6);
            EXPECT_NEAR(n[1], 0.0f, 1e-6);
            EXPECT_NEAR(n[2], 1.0f, 1e-6);
        }
    }
}

TEST(TileMesh, HeightFromTheSurfaceTrianglesOnly)
{
    TileMesh mesh;
    BuildLattice(mesh, 5, false);
    float height = 0;
    struct Case {
        double dx, dy;
    } cases[] = {{0.1, 0.2}, {-5.0, 4.0}, {3.3, -5.5}, {0.0, 0.0}};
    // The plane is linear, so the triangle hit does not matter: (-5, 4) gives 100 - 100 - 40 = -40
    // m.
    for (const Case& c : cases) {
        ASSERT_TRUE(mesh.HeightAt(5.625 + c.dx, 5.625 + c.dy, &height)) << c.dx << " " << c.dy;
        EXPECT_NEAR(height, 100.0 + 20.0 * c.dx - 10.0 * c.dy, 1e-2);
    }
    // Under the skirt triangle only, and with nowhere to write.
    EXPECT_FALSE(mesh.HeightAt(5.625 - 6.0, 5.625 - 5.7, &height));
    EXPECT_FALSE(mesh.HeightAt(5.625, 5.625, nullptr));
}

TEST(TileMesh, ParentMeshOnlyForEmptyMeshes)
{
    TileMesh empty;
    empty.level = 5;
    empty.UseParentMesh(3, 1, 2);
    EXPECT_TRUE(empty.usesParent);
    EXPECT_EQ(empty.parentLevel, 3);
    // Dropping also resets the parent's level to -1.
    empty.DropParentMesh();
    EXPECT_FALSE(empty.usesParent);
    EXPECT_EQ(empty.parentLevel, -1);
    EXPECT_TRUE(empty.IsFlat());

    TileMesh built;
    BuildLattice(built, 3, true);
    // With source at -1, a set source cannot be the reason for the refusal.
    built.source = -1;
    built.UseParentMesh(3, 1, 2);
    EXPECT_FALSE(built.usesParent);
}

TEST(TileMesh, ModelViewPlacesTilePointsRelativeToTheCamera)
{
    TileMesh mesh;
    BuildLattice(mesh, 3, true);
    // A camera 2 km above a point west of the centre, looking north (no turn).
    TileCamera camera;
    camera.mode = 1;
    double camLon = 5.0, camLat = 5.9;
    // The camera keeps radians, while LocalAxes takes degrees.
    camera.longitude = camLon * kDegreesToRadians;
    camera.latitude = camLat * kDegreesToRadians;
    double axes[3][3];
    LocalAxes(camLon, camLat, axes);
    for (int c = 0; c < 3; ++c) {
        camera.east[c] = axes[0][c];
        camera.north[c] = axes[1][c];
        camera.up[c] = axes[2][c];
        // The up axis is the unit radius, so scaling it by the distance from the earth's centre
        // gives the position.
        camera.position[c] = (kEarthRadius + 2000) * axes[2][c];
    }
    szrMeshDraw draw;
    float mv[16];
    mesh.FillDrawRecord(camera, &draw, mv, 1, 0);
    for (int v : {0, 4, 8}) {
        const float* p = mesh.vertices.At(v, VertexArray::kPosition);
        double earth[3], d[3];
        for (int c = 0; c < 3; ++c) {
            // Carries the tile point to earth axes by hand, independently of the matrix under
            // test.
            earth[c] = mesh.frame.origin[c] + mesh.frame.axes[0][c] * p[0] + mesh.frame.axes[1][c] * p[1]
                       + mesh.frame.axes[2][c] * p[2];
            d[c] = earth[c] - camera.position[c];
        }
        auto dot = [&](const double* a) { return a[0] * d[0] + a[1] * d[1] + a[2] * d[2]; };
        // Eye space has x to the right, y up and z backwards, so looking north puts north on -z.
        const double eye[3] = {dot(camera.east), dot(camera.up), -dot(camera.north)};
        for (int r = 0; r < 3; ++r) {
            // The matrix is stored by columns, with the translation in elements 12 to 14.
            double got = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
            EXPECT_NEAR(got, eye[r], 2.0) << v << " " << r;
        }
    }
    // 3 x 3 lattice vertices and the skirt's one; so few take 8-bit indices.
    EXPECT_EQ(draw.vertexCount, 10);
    EXPECT_NE(draw.indices8, nullptr);

    // The flat map: offsets scaled by the resolution, longitudes by the cosine.
    camera.mode = 3;
    // With the camera over the tile's centre, a vertex offset is also its offset from the camera.
    camera.longitude = mesh.frame.centreLonRad;
    camera.latitude = mesh.frame.centreLatRad;
    camera.degreesPerPixel = 0.001;
    mesh.FillDrawRecord(camera, &draw, mv, 1, 0);
    // One degree east is 1000 pixels at 0.001 degrees each; 1000 / 1024 = 0.977, times the cosine
    // of 5.625 degrees, gives about 0.972.
    EXPECT_NEAR(mv[0] * 1.0 + mv[12], std::cos(mesh.frame.centreLatRad) / 1.024, 1e-4);
    EXPECT_NEAR(mv[5] * 1.0 + mv[13], 1.0 / 1.024, 1e-4);
}

}  // namespace
