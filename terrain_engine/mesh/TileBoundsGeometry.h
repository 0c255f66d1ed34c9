#pragma once

#include <cstdint>

#include "terrain_engine/geometry/TileCamera.h"
#include "terrain_engine/geometry/TileFrame.h"
#include "terrain_engine/mesh/BufferReleaseList.h"
#include "terrain_engine/mesh/TriangleIndices.h"
#include "terrain_engine/mesh/VertexArray.h"
#include "terrain_engine/mesh/szrMeshDraw.h"

// The stand-in shape of a tile without a mesh: a low dome of 17 vertices over
// the tile's cell with a border hanging down and slightly outwards, so that it
// can be drawn and culled before the mesh arrives.
class TileBoundsGeometry
{
public:
    static constexpr int kRing = 16;

    TileBoundsGeometry() { Reset(); }
    ~TileBoundsGeometry() { Reset(); }
    TileBoundsGeometry(const TileBoundsGeometry&) = delete;
    TileBoundsGeometry& operator=(const TileBoundsGeometry&) = delete;

    void Reset();
    bool IsBuilt() const { return triangleCount > 0; }
    // Normals in the vertices' local frames (all up) or in the tile frame.
    void SetNormalMode(bool local);
    void FillDrawRecord(const TileCamera& camera, szrMeshDraw* draw, float localModelView[16], double sideCos,
                        double sideSin);
    bool IsBoxVisible(const float projection[16], const float modelView[16]) const;
    bool IsRectVisible(const float projection[16], const float modelView[16]) const;

    int32_t level;
    int32_t x;
    int32_t y;
    float corners[4][3];  // south-west, south-east, north-east, north-west on the sphere
    TileFrame frame;
    int32_t ringCount;
    VertexArray vertices;
    bool localNormals;
    bool buffersStale;
    GpuBuffers buffers;
    int32_t triangleCount;
    int32_t borderCount;
    TriangleIndices indices;

private:
    friend int BuildTileBounds(TileBoundsGeometry&, int, int, int, bool, bool, BufferReleaseList*);
    void SetLocalFrame(const double bounds[4]);
};

// Builds the geometry of a tile; local normals apply only below level 6.
// Gives 0, or -1 for a tile outside the grid (the geometry stays reset).
int BuildTileBounds(TileBoundsGeometry& geometry, int level, int x, int y, bool interleaved, bool localNormals,
                    BufferReleaseList* releaseList);
