/*
 * Checks the three ways a tile gets a mesh without data of its own: the bare sphere, clipping an
 * ancestor, and adding skirts. Clipping runs once on a grid mesh built from an encoded plane,
 * where heights and positions can be predicted anywhere, and once on single hand-made triangles,
 * where counts can be followed by hand. The skirt test calls AddSkirts directly on a small lattice
 * padded with unused vertices, to reach the point where indices widen.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/mesh/MeshTile.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"
#include "tools/terrain_package/MeshEncoder.h"
#include "tools/terrain_package/Surfaces.h"

namespace {

// Linear in longitude and latitude, so triangles reproduce it without interpolation error beyond
// rounding and encoding. It is 800 m at (9.3, 46.8) and rises 30 m per 0.01 degree east.
double Plane(double lon, double lat)
{
    return 800 + 3000 * (lon - 9.3) - 2000 * (lat - 46.8);
}

// The grid mesh of level 9 tile (8616, 6226) over the plane.
void BuildParent(TileMesh& mesh)
{
    // k is the number of samples a side: 9 x 9 = 81 surface vertices, of which 4 x 8 = 32 lie on
    // the border.
    const int level = 9, x = 8616, y = 6226, k = 9;
    double b[4];
    TileBounds(level, x, y, b);
    double step;
    const std::vector<double> metres = SampleCell(Plane, b, k, &step);
    const GridGeometry geometry{k, k, step, step, b[0], b[1]};
    std::vector<uint8_t> bytes = EncodeLatticeBlock(geometry, metres, 1, EncodeElevationPayload(5, k, metres));
    ElevationGrid grid;
    DecodeElevationTile(grid, 1, level, x, y, bytes.data(), bytes.size());
    BuildTileMesh(mesh, 1, level, x, y, bytes.data(), bytes.size(), level, x, y, &grid, 2.0f, true, false, nullptr,
                  nullptr);
}

void Identify(TileMesh& mesh, int level, int x, int y)
{
    mesh.level = level;
    mesh.x = x;
    mesh.y = y;
}

TEST(TileMeshDerivation, SphereMeshHangsItsSkirtsOutsideAndBelow)
{
    for (bool local : {false, true}) {
        TileMesh mesh;
        Identify(mesh, 3, 100, 40);
        mesh.wantLocalNormals = local;
        mesh.wantTileNormals = !local;
        mesh.BuildSphereMesh();
        // One vertex is left besides the 16 of the skirt, and 24 - 16 = 8 triangles form the
        // surface.
        EXPECT_EQ(mesh.vertices.Count(), 17);
        EXPECT_EQ(mesh.triangleCount, 24);
        EXPECT_EQ(mesh.skirtCount, 16);
        EXPECT_EQ(mesh.indices.Width(), 8);
        EXPECT_EQ(mesh.localNormals, local);
        EXPECT_FALSE(mesh.wantLocalNormals || mesh.wantTileNormals);
        const float* skirt = mesh.vertices.At(5, VertexArray::kGeographic);
        EXPECT_FLOAT_EQ(skirt[2], -3125.0f);
        // East and south of the centre, 2 % beyond the tile's half extents.
        EXPECT_NEAR(skirt[0], 1.02 * mesh.frame.halfLonExtent, 1e-5);
        EXPECT_NEAR(skirt[1], -1.02 * mesh.frame.halfLatExtent, 1e-5);
        for (int v = 0; v < 17 && local; ++v)
            EXPECT_EQ(mesh.vertices.At(v, VertexArray::kNormal)[2], 1.0f);
        // A tile normal away from the centre tilts from the frame's up axis, so its z is below 1.
        // For local normals the bound of 2 holds trivially.
        EXPECT_LT(mesh.vertices.At(0, VertexArray::kNormal)[2], local ? 2.0f : 1.0f);
    }
}

TEST(TileMeshDerivation, ChildrenClipTheAncestorsMesh)
{
    TileMesh parent;
    BuildParent(parent);
    ASSERT_EQ(parent.vertices.Count(), 81 + 32);  // a skirt vertex under each of the 32 border ones
    for (int child = 0; child < 4; ++child) {
        TileMesh mesh;
        // The low bit of child steps east and the high bit north: child 3 is tile (17233, 12453).
        Identify(mesh, 10, 2 * 8616 + child % 2, 2 * 6226 + child / 2);
        mesh.ClipFromParent(parent, nullptr);
        ASSERT_GT(mesh.vertices.Count(), 0) << child;
        EXPECT_EQ(mesh.source, 1);
        EXPECT_GT(mesh.skirtCount, 0);
        EXPECT_EQ(mesh.borderCount, mesh.skirtCount);
        // The kind of normals is inherited from the ancestor, not requested here.
        EXPECT_TRUE(mesh.tileNormals);
        double b[4];
        TileBounds(mesh.level, mesh.x, mesh.y, b);
        for (double fx : {0.1, 0.5, 0.9}) {
            for (double fy : {0.2, 0.8}) {
                double lon = b[0] + fx * (b[2] - b[0]), lat = b[1] + fy * (b[3] - b[1]);
                float height = 0;
                ASSERT_TRUE(mesh.HeightAt(lon, lat, &height));
                EXPECT_NEAR(height, Plane(lon, lat), 0.05);
            }
        }
        // Every surface vertex sits where its geographic group says, in the child's frame.
        for (int v = mesh.borderCount; v < mesh.vertices.Count(); ++v) {
            const float* geo = mesh.vertices.At(v, VertexArray::kGeographic);
            double lon = (mesh.frame.centreLon + geo[0]) * kDegreesToRadians;
            double lat = (mesh.frame.centreLat + geo[1]) * kDegreesToRadians;
            float expected[3];
            mesh.frame.GeoToTile(std::cos(lon), std::sin(lon), std::cos(lat), std::sin(lat), kEarthRadius + geo[2],
                                 expected);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(mesh.vertices.At(v, VertexArray::kPosition)[c], expected[c], 0.05) << v;
        }
    }
}

// A hand-made flat ancestor of one triangle, offsets in degrees from its centre.
void OneTriangleParent(TileMesh& parent, const float geo[3][2])
{
    Identify(parent, 9, 8616, 6226);
    // Anything but -1 will do; ClipFromParent turns away a parent with source -1 that is not flat.
    parent.source = 2;
    parent.SetLocalFrame();
    parent.vertices.Allocate(3, false);
    for (int v = 0; v < 3; ++v) {
        float* g = parent.vertices.At(v, VertexArray::kGeographic);
        g[0] = geo[v][0];
        g[1] = geo[v][1];
        // Heights 0, 10 and 20 m.
        g[2] = 10.0f * v;
        parent.vertices.At(v, VertexArray::kNormal)[2] = 1.0f;
    }
    parent.indices.Allocate(1, 3, 32768);
    parent.indices.PutTriangle(0, 0, 1, 2);
    parent.triangleCount = 1;
}

TEST(TileMeshDerivation, TrianglesInsideAreKeptAndOnTheEdgeSkipped)
{
    // The south-west child spans offsets -0.010986 .. 0 of the parent's centre.
    const float inside[3][2] = {{-0.008f, -0.008f}, {-0.002f, -0.008f}, {-0.005f, -0.002f}};
    TileMesh parent;
    OneTriangleParent(parent, inside);
    TileMesh child;
    Identify(child, 10, 2 * 8616, 2 * 6226);
    child.ClipFromParent(parent, nullptr);
    // The two southern corners share the lowest latitude, so that edge alone gets a skirt: 3
    // triangles in all, 2 of them skirt.
    ASSERT_EQ(child.triangleCount - child.skirtCount, 1);
    EXPECT_EQ(child.vertices.Count() - child.borderCount, 3);
    EXPECT_EQ(child.minHeight, 0.0f);
    EXPECT_EQ(child.maxHeight, 20.0f);
    // The middle of 0 and 20.
    EXPECT_EQ(child.midHeight, 10.0f);

    const float west = static_cast<float>(-parent.frame.halfLonExtent);
    // All three corners sit on the west side shared by parent and child, where the test for
    // corners on or beyond a side drops them.
    const float onEdge[3][2] = {{west, -0.008f}, {west, -0.002f}, {west, -0.005f}};
    TileMesh edgeParent;
    OneTriangleParent(edgeParent, onEdge);
    TileMesh empty;
    Identify(empty, 10, 2 * 8616, 2 * 6226);
    empty.ClipFromParent(edgeParent, nullptr);
    EXPECT_EQ(empty.vertices.Count(), 0);
}

TEST(TileMeshDerivation, SkirtsGrowTheIndexWidthWithTheVertexCount)
{
    TileMesh mesh;
    mesh.vertices.Allocate(250, true);
    const float columns[3] = {0.0f, 0.5f, 1.0f};
    for (int v = 0; v < 6; ++v) {
        float* g = mesh.vertices.At(v, VertexArray::kGeographic);
        g[0] = columns[v % 3];
        g[1] = static_cast<float>(v / 3);
    }
    // The padding lies strictly inside the lattice's 0..1 extent, so it neither moves the border
    // nor joins a border edge.
    for (int v = 6; v < 250; ++v) {
        float* g = mesh.vertices.At(v, VertexArray::kGeographic);
        g[0] = g[1] = 0.4f;
    }
    mesh.indices.Allocate(4, 250, 32768);
    mesh.indices.PutTriangle(0, 0, 1, 4);
    mesh.indices.PutTriangle(1, 0, 4, 3);
    mesh.indices.PutTriangle(2, 1, 2, 5);
    mesh.indices.PutTriangle(3, 1, 5, 4);
    mesh.triangleCount = 4;
    mesh.AddSkirts();
    // The 3 x 2 lattice has 6 outer edges, hence 250 + 12 vertices and 4 + 12 triangles.
    EXPECT_EQ(mesh.vertices.Count(), 262);
    EXPECT_EQ(mesh.indices.Width(), 16);
    EXPECT_EQ(mesh.skirtCount, 12);
    EXPECT_EQ(mesh.triangleCount, 16);
    EXPECT_EQ(mesh.indices.At(0), 12u);  // (0, 1, 4) moved up by 12
    // The first border edge (0, 1): skirt (p, k, q), (q, k, k + 1), with k a copy of p 4 m lower.
    EXPECT_EQ(mesh.indices.At(12), 12u);
    EXPECT_EQ(mesh.indices.At(13), 0u);
    EXPECT_EQ(mesh.indices.At(14), 13u);
    EXPECT_EQ(mesh.vertices.At(0, VertexArray::kGeographic)[2], -4.0f);
    // Vertex 1 copies the edge's other end, q, at longitude 0.5.
    EXPECT_EQ(mesh.vertices.At(1, VertexArray::kGeographic)[0], 0.5f);

    // The counts set by the first call turn the second into a no-op.
    mesh.AddSkirts();
    EXPECT_EQ(mesh.vertices.Count(), 262);
}

}  // namespace
