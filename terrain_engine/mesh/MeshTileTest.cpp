/*
 * Checks mesh building against surfaces with known heights, using blocks made by the package
 * encoder. TileData samples a surface over one tile and encodes it, Block packs the result with or
 * without elevation, Grid decodes the elevation again, and Build runs the builder on it. The tests
 * cover both mesh kinds, late arrival of the grid, wide indices, a stopped build, damaged blocks
 * and the normals of unused vertices. Several expected values rest on the slope of Plane and on
 * the flags that Build fixes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/mesh/MeshTile.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/support/EngineStrings.h"
#include "tools/terrain_package/MeshEncoder.h"
#include "tools/terrain_package/Surfaces.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One tile's elevation grid (k x k samples, edges included) and a lattice
// mesh over it, in one block or in two.
struct TileData {
    int level = 9, x = 8616, y = 6226;  // near 9.3 E, 46.8 N
    int stride;
    MeshKind kind;
    GridGeometry grid{};
    std::vector<double> metres;
    EncodedMesh mesh;

    // The body reads level, x and y, which their default initialisers have already set. The
    // strides used below divide k - 1 evenly: 9 samples at stride 2 give 5 lattice vertices a
    // side.
    TileData(int k, int latticeStride, const std::function<double(double, double)>& surface,
             MeshKind meshKind = MeshKind::GridReferenced)
        : stride(latticeStride), kind(meshKind)
    {
        double b[4];
        TileBounds(level, x, y, b);
        double step;
        metres = SampleCell(surface, b, k, &step);
        grid = {k, k, step, step, b[0], b[1]};
        GridMesh layout;
        layout.grid = grid;
        layout.metres = metres;
        layout.stride = stride;
        layout.kind = kind;
        mesh = EncodeLatticeMesh(layout);
    }

    // Without the grid the elevation payload is passed empty, and the block then holds the mesh
    // alone.
    Bytes Block(int encoding, bool withGrid) const
    {
        return EncodeLatticeBlock(grid, metres, stride,
                                  withGrid ? EncodeElevationPayload(encoding, grid.width, metres) : Bytes(), {}, kind);
    }

    // The elevation grid of a block that holds one.
    ElevationGrid Grid(const Bytes& block) const
    {
        ElevationGrid decoded;
        DecodeElevationTile(decoded, 1, level, x, y, block.data(), block.size());
        return decoded;
    }
};

// Interpolation in a triangle reproduces a plane, so a coarse lattice costs no accuracy. Going
// 0.01 degrees east adds 30 m, going 0.01 north takes 20 m off.
double Plane(double lon, double lat)
{
    return 800 + 3000 * (lon - 9.3) - 2000 * (lat - 46.8);
}

// Asks for interleaved vertices and not for the flat view, which is why the tests expect
// interleaved arrays and tile normals. The data tile is the tile itself.
void Build(TileMesh& mesh, const TileData& data, const Bytes& block, const ElevationGrid* grid,
           float resolution = 2.0f, const std::atomic<bool>* stop = nullptr)
{
    BuildTileMesh(mesh, 1, data.level, data.x, data.y, block.data(), block.size(), data.level, data.x, data.y, grid,
                  resolution, true, false, nullptr, stop);
}

TEST(MeshTile, LatticeOverTheGridFollowsTheSurface)
{
    // The first two cases both give a 9 x 9 lattice, from 9 and from 17 samples; the third gives 3
    // x 3 and uses another elevation encoding, which gets wider tolerances.
    struct Case {
        int k, stride, encoding;
    } cases[] = {{9, 1, 5}, {17, 2, 5}, {9, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k * 100 + c.stride);
        TileData data(c.k, c.stride, Plane);
        Bytes block = data.Block(c.encoding, true);
        ElevationGrid grid = data.Grid(block);
        ASSERT_TRUE(grid.HasSamples());
        TileMesh mesh;
        Build(mesh, data, block, &grid);
        ASSERT_TRUE(mesh.IsValid());
        EXPECT_EQ(mesh.vertices.Count(), data.mesh.vertexCount);
        EXPECT_EQ(mesh.triangleCount, data.mesh.triangleCount);
        EXPECT_EQ(mesh.skirtCount, data.mesh.borderCount);
        EXPECT_TRUE(mesh.gridPositions.empty());
        EXPECT_TRUE(mesh.tileNormals);
        EXPECT_TRUE(mesh.vertices.Interleaved());
        // Steps over the skirts, which can hang below minHeight: border tops have the even
        // indices, and after the border no vertex is skipped.
        for (int v = 0; v < mesh.vertices.Count(); v += v < mesh.borderCount ? 2 : 1) {
            EXPECT_LE(mesh.minHeight, mesh.vertices.At(v, VertexArray::kGeographic)[2]);
            EXPECT_GE(mesh.maxHeight, mesh.vertices.At(v, VertexArray::kGeographic)[2]);
        }
        // The plane comes back at any point of the tile, through the triangles.
        for (double fx : {0.03, 0.31, 0.5, 0.77, 0.97}) {
            for (double fy : {0.05, 0.5, 0.93}) {
                double b[4];
                TileBounds(data.level, data.x, data.y, b);
                double lon = b[0] + fx * (b[2] - b[0]), lat = b[1] + fy * (b[3] - b[1]);
                float height = 0;
                ASSERT_TRUE(mesh.HeightAt(lon, lat, &height)) << fx << " " << fy;
                EXPECT_NEAR(height, Plane(lon, lat), c.encoding == 3 ? 0.6 : 0.05);
            }
        }
        // Vertex 0 is the south-west corner; its skirt hangs outside and 4 x 2 + 2 m lower.
        const float* corner = mesh.vertices.At(0, VertexArray::kGeographic);
        const float* skirt = mesh.vertices.At(1, VertexArray::kGeographic);
        EXPECT_NEAR(corner[0], -mesh.frame.halfLonExtent, 1e-6);
        EXPECT_NEAR(corner[1], -mesh.frame.halfLatExtent, 1e-6);
        EXPECT_FLOAT_EQ(skirt[0], corner[0]);  // clamped to the grid it hangs from
        EXPECT_NEAR(corner[2] - skirt[2], c.encoding == 3 ? 5.0 : 10.0, 0.6);
        // A slope rising to the east tilts the interior normals west.
        const float* normal = mesh.vertices.At(mesh.borderCount, VertexArray::kNormal);
        EXPECT_LT(normal[0], -0.01f);
        EXPECT_GT(normal[1], 0.0f);
        EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-5);
    }
}

// A mesh-only block is read and kept pending, then finished by a grid that comes from another
// block of the same data.
TEST(MeshTile, AMeshWithoutItsGridWaitsForOne)
{
    TileData data(9, 2, [](double, double) { return 300.0; });
    Bytes meshOnly = data.Block(5, false);
    ASSERT_EQ(meshOnly[3], 0x04);
    TileMesh mesh;
    Build(mesh, data, meshOnly, nullptr);
    EXPECT_TRUE(mesh.needsGrid);
    EXPECT_FALSE(mesh.gridPositions.empty());
    EXPECT_EQ(mesh.baseHeight, 300);
    mesh.SetNormalMode(true);  // nothing to convert yet
    EXPECT_FALSE(mesh.localNormals);

    ElevationGrid grid = data.Grid(data.Block(5, true));
    EXPECT_TRUE(mesh.ApplyGridHeights(&grid, nullptr));
    EXPECT_TRUE(mesh.gridPositions.empty());
    float height = 0;
    ASSERT_TRUE(mesh.HeightAt(mesh.frame.centreLon + 0.001, mesh.frame.centreLat, &height));
    EXPECT_NEAR(height, 300.0f, 1e-3);

    // A grid too small for the interior positions: the mesh draws nothing.
    TileMesh other;
    Build(other, data, meshOnly, nullptr);
    ElevationGrid small = grid;
    // The interior lies at grid coordinates 2, 4 and 6, while a 3 x 3 grid ends at 2.
    small.width = small.height = 3;
    small.metres.resize(9);
    EXPECT_FALSE(other.ApplyGridHeights(&small, nullptr));
    EXPECT_FALSE(other.IsValid());
    EXPECT_EQ(other.vertices.Count(), 0);
}

TEST(MeshTile, LargeMeshesUseWideIndicesAndStopResets)
{
    // 183 x 183 lattice vertices are 33489, above 32768 even before the skirts are counted.
    TileData data(183, 1, Plane);
    Bytes block = data.Block(5, true);
    ElevationGrid grid = data.Grid(block);
    TileMesh mesh;
    Build(mesh, data, block, &grid);
    ASSERT_GT(mesh.vertices.Count(), 32768);
    EXPECT_EQ(mesh.indices.Width(), 32);

    // The flag is set before the call, and the mesh still holds the first build, so this shows
    // that the old content goes as well.
    std::atomic<bool> stop{true};
    Build(mesh, data, block, &grid, 2.0f, &stop);
    EXPECT_FALSE(mesh.IsValid());
    EXPECT_EQ(mesh.vertices.Count(), 0);
}

TEST(MeshTile, MalformedBlocksLeaveNoMesh)
{
    for (MeshKind kind : {MeshKind::GridReferenced, MeshKind::Explicit}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TileData data(9, 2, Plane, kind);
        Bytes block = data.Block(5, true);
        ElevationGrid grid = data.Grid(block);
        // Tries every shorter length. At 0 the vector's data pointer may be null, which takes the
        // path that sets only the frame; that leaves no vertices either.
        for (size_t cut = 0; cut < block.size(); ++cut) {
            Bytes part(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
            TileMesh mesh;
            Build(mesh, data, part, &grid);
            EXPECT_EQ(mesh.vertices.Count(), 0) << cut;
        }
        // An index beyond the vertices, and an unknown kind.
        const size_t payload = block.size() - data.mesh.payload.size();
        Bytes bad = block;
        // The kind, two origins and a single step take 1 + 3 x 8 = 25 bytes. With 41 vertices an
        // index has 6 bits, so the set bits read as 63.
        bad[payload + 25] = 0xFF;  // first index byte: all bits set
        TileMesh mesh;
        Build(mesh, data, bad, &grid);
        EXPECT_EQ(mesh.vertices.Count(), 0);
        bad = block;
        bad[payload] = 2;
        Build(mesh, data, bad, &grid);
        EXPECT_FALSE(mesh.IsValid());
        // A block without the mesh bit keeps the identity but builds nothing.
        bad = block;
        bad[3] = 0x01;
        Build(mesh, data, bad, &grid);
        EXPECT_TRUE(mesh.IsValid());
        EXPECT_EQ(mesh.vertices.Count(), 0);
    }
}

// The lattice both kinds write, read back: the explicit kind's own positions,
// heights and places agree with what the grid-referenced kind samples.
TEST(MeshTile, ExplicitLatticeAgreesWithTheGridReferencedOne)
{
    struct Case {
        int k, stride;
    } cases[] = {{9, 1}, {17, 2}, {9, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k * 100 + c.stride);
        TileData explicitData(c.k, c.stride, Plane, MeshKind::Explicit);
        TileData gridData(c.k, c.stride, Plane);
        const Bytes gridBlock = gridData.Block(5, true);
        ElevationGrid grid = gridData.Grid(gridBlock);
        TileMesh fromGrid, explicitMesh;
        Build(fromGrid, gridData, gridBlock, &grid);
        // No grid is passed, as this kind brings its heights with it; the mesh must be complete
        // after this call.
        Build(explicitMesh, explicitData, explicitData.Block(5, false), nullptr);
        ASSERT_TRUE(explicitMesh.IsValid());
        ASSERT_EQ(explicitMesh.vertices.Count(), fromGrid.vertices.Count());
        EXPECT_FALSE(explicitMesh.needsGrid);
        EXPECT_TRUE(explicitMesh.tileNormals);
        EXPECT_TRUE(explicitMesh.vertices.Interleaved());
        EXPECT_EQ(explicitMesh.triangleCount, fromGrid.triangleCount);
        for (int i = 0; i < 3 * explicitMesh.triangleCount; ++i)
            ASSERT_EQ(explicitMesh.indices.At(static_cast<size_t>(i)), fromGrid.indices.At(static_cast<size_t>(i)));
        for (int v = 0; v < explicitMesh.vertices.Count(); ++v) {
            SCOPED_TRACE(v);
            const bool skirt = v < explicitMesh.borderCount && v % 2 == 1;
            const float* e = explicitMesh.vertices.At(v, VertexArray::kGeographic);
            const float* g = fromGrid.vertices.At(v, VertexArray::kGeographic);
            // Skirts are left out of this comparison: the grid-referenced ones are clamped to the
            // grid, the explicit ones lie outside it.
            if (!skirt) {
                EXPECT_NEAR(e[0], g[0], 1e-6);
                EXPECT_NEAR(e[1], g[1], 1e-6);
                // The stored height term moves in steps of 0.5 m, so rounding to the nearest
                // already costs up to 0.25 m.
                EXPECT_NEAR(e[2], Plane(explicitMesh.frame.centreLon + e[0], explicitMesh.frame.centreLat + e[1]),
                            0.3);
                const float* ep = explicitMesh.vertices.At(v, VertexArray::kPosition);
                const float* gp = fromGrid.vertices.At(v, VertexArray::kPosition);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ep[k], gp[k], 0.05);
                continue;
            }
            // Skirts hang outside the tile (a quarter grid step) and the writer's 10 m down.
            const float* top = explicitMesh.vertices.At(v - 1, VertexArray::kGeographic);
            EXPECT_NEAR(top[2] - e[2], 10.0, 0.3);
            const double outside = 0.25 * explicitData.grid.lonStep;
            // The larger offset from the centre measures how far out a vertex lies, on a side or
            // at a corner. This works because the tile spans the same degrees both ways, as one
            // step serves both axes.
            EXPECT_GE(std::max(std::fabs(e[0]), std::fabs(e[1])),
                      std::max(std::fabs(top[0]), std::fabs(top[1])) + outside - 1e-6);
        }
        // The heights come back through the triangles, and the slope tilts the normals west.
        double b[4];
        TileBounds(explicitData.level, explicitData.x, explicitData.y, b);
        for (double f : {0.07, 0.5, 0.93}) {
            // Runs from near the north-west corner through the centre to near the south-east one.
            const double lon = b[0] + f * (b[2] - b[0]), lat = b[1] + (1 - f) * (b[3] - b[1]);
            float height = 0;
            ASSERT_TRUE(explicitMesh.HeightAt(lon, lat, &height));
            EXPECT_NEAR(height, Plane(lon, lat), 0.3);
        }
        const float* normal = explicitMesh.vertices.At(explicitMesh.borderCount, VertexArray::kNormal);
        EXPECT_LT(normal[0], -0.01f);
        EXPECT_GT(normal[1], 0.0f);
    }
}

// Clears stored side counts so that a side comes out as -1. The west count grows to match, so the
// border total still adds up and only the check for negative counts refuses the block.
TEST(MeshTile, ExplicitSideCountsMustMakeUpTheBorder)
{
    TileData data(9, 2, Plane, MeshKind::Explicit);
    const Bytes block = data.Block(5, false);
    const size_t payload = block.size() - data.mesh.payload.size();
    const int surfaceIndices = 3 * (data.mesh.triangleCount - data.mesh.borderCount);
    // 25 bytes come before the indices, which are rounded up to whole bytes: 32 surface triangles
    // among 41 vertices take 96 x 6 = 576 bits, so the sides start at byte 97 of the payload.
    const size_t sides = payload + 25 + (static_cast<size_t>(surfaceIndices) * BitWidth(data.mesh.vertexCount - 1) + 7) / 8;
    // c = 3 in the low four bits; s1 follows in three bits. A side without its
    // corner pair, or no side counts at all, leaves no border.
    ASSERT_EQ(block[sides] & 0xF, 3);
    // 0x0F clears c, which makes all three stored counts 0 and west (32 - 2) / 2 = 15. 0x70 clears
    // s1 alone: south becomes -1 and west 7.
    for (uint8_t field : {uint8_t{0x0F}, uint8_t{0x70}}) {
        SCOPED_TRACE(field);
        Bytes bad = block;
        bad[sides] &= static_cast<uint8_t>(~field);
        TileMesh mesh;
        Build(mesh, data, bad, nullptr);
        EXPECT_EQ(mesh.vertices.Count(), 0);
    }
}

TEST(MeshTile, UnreferencedInteriorVertexPointsUp)
{
    TileMesh mesh;
    mesh.vertices.Allocate(4, true);
    // The triangle's edges (10, 0, 5) and (0, 10, 0) have the cross product (-50, 0, 100), so its
    // normal leans west and up. Vertex 3 belongs to no triangle and gets no share of it.
    const float positions[4][3] = {{0, 0, 0}, {10, 0, 5}, {0, 10, 0}, {3, 3, 40}};
    for (int v = 0; v < 4; ++v)
        std::copy(positions[v], positions[v] + 3, mesh.vertices.At(v, VertexArray::kPosition));
    mesh.indices.Allocate(1, 4, 32768);
    mesh.indices.PutTriangle(0, 0, 1, 2);
    mesh.triangleCount = 1;
    mesh.ComputeInteriorNormals();
    const float* unused = mesh.vertices.At(3, VertexArray::kNormal);
    EXPECT_EQ(unused[0], 0.0f);
    EXPECT_EQ(unused[1], 0.0f);
    EXPECT_EQ(unused[2], 1.0f);
    const float* used = mesh.vertices.At(0, VertexArray::kNormal);
    EXPECT_LT(used[0], 0.0f);  // the triangle rises to the east
    EXPECT_GT(used[2], 0.0f);
}

}  // namespace
