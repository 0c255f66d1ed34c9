#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "terrain_engine/geometry/TileCamera.h"
#include "terrain_engine/geometry/TileFrame.h"
#include "terrain_engine/mesh/BufferReleaseList.h"
#include "terrain_engine/mesh/TriangleIndices.h"
#include "terrain_engine/mesh/VertexArray.h"
#include "terrain_engine/mesh/szrMeshDraw.h"

// The triangle mesh of one terrain tile: positions in the tile's local frame,
// normals in the tile frame or in each vertex's local frame, geographic groups
// (offsets from the centre and heights, also the texture coordinates), and the
// skirt triangles that hang from the border last.
class ElevationGrid;

class TileMesh
{
public:
    TileMesh() { Reset(); }
    ~TileMesh() { Reset(); }
    TileMesh(const TileMesh&) = delete;
    TileMesh& operator=(const TileMesh&) = delete;

    void Reset();
    bool IsValid() const { return source != -1 && level != -1; }
    int GetSource() const { return source; }
    bool IsFlat() const { return flat; }
    void GetCentre(double* lon, double* lat) const
    {
        *lon = frame.centreLon;
        *lat = frame.centreLat;
    }
    float GetMinHeight() const { return minHeight; }
    float GetMidHeight() const { return midHeight; }
    float GetMaxHeight() const { return maxHeight; }

    void UseParentMesh(int parentTileLevel, int parentTileX, int parentTileY);
    void DropParentMesh();

    // Frame, box and half extents from the tile's bounds and the heights; false
    // for a tile outside the grid.
    bool SetLocalFrame();
    // The skirt strip of one side into the index array from firstTriangle on:
    // border vertices come in pairs (top, skirt). Gives the triangles written.
    int AddSideStrip(int firstTriangle, int firstPair, int pairs, int closingPair);
    void ToTileNormals();
    void ToLocalNormals();
    void SetNormalMode(bool local);
    // The terrain height under a point from the non-skirt triangles.
    bool HeightAt(double lon, double lat, float* height) const;
    bool IsBoxVisible(const float projection[16], const float modelView[16]) const;
    bool IsRectVisible(const float projection[16], const float modelView[16]) const;
    void FillDrawRecord(const TileCamera& camera, szrMeshDraw* draw, float localModelView[16], double sideCos,
                        double sideSin);
    // Completes a grid-referenced mesh whose grid positions are pending from
    // the grid's heights. False (and the mesh reset) when a position lies
    // outside the grid or the stop flag is set; true with nothing to do.
    bool ApplyGridHeights(const ElevationGrid* grid, const std::atomic<bool>* stop);
    // Grid column and row (with fractions) and height of each vertex into out
    // (3 floats per vertex); false when an interior position lies outside the grid.
    bool SampleGridHeights(const ElevationGrid& grid, int borderVertices, int interiorVertices,
                           std::vector<float>& out, float skirtDepth) const;
    void ComputeInteriorNormals();
    // The bare sphere over the tile's cell (its identity set).
    void BuildSphereMesh();
    // The part of an ancestor's mesh inside this tile, with skirts.
    void ClipFromParent(const TileMesh& parent, const std::atomic<bool>* stop);
    // Skirts under the border edges of a mesh that has none.
    void AddSkirts();
    // Interleaves when asked and puts the normals into the wanted frame.
    void FinishNormals();

    int32_t source;
    int32_t level;
    int32_t x;
    int32_t y;
    float resolution;
    bool needsGrid;
    int32_t dataLevel;
    int32_t dataX;
    int32_t dataY;
    double gridOriginLon;
    double gridOriginLat;
    double gridStepLon;
    double gridStepLat;
    int32_t eastCount;
    int32_t southCount;
    int32_t northCount;
    int32_t westCount;
    bool usesParent;
    int32_t parentLevel;
    int32_t parentX;
    int32_t parentY;
    bool flat;
    int16_t baseHeight;
    int16_t maxHeightInt;
    float minHeight;
    float midHeight;
    float maxHeight;
    float boxCorners[8][3];  // SW, SE, NE, NW at minHeight, then at maxHeight
    TileFrame frame;
    int32_t borderCount;
    std::vector<int32_t> gridPositions;  // 2 per vertex, grid units x 1024, until heights are applied
    VertexArray vertices;
    bool wantLocalNormals;
    bool wantTileNormals;
    bool tileNormals;
    bool localNormals;
    bool buffersStale;
    bool interleaveWhenBuilt;
    GpuBuffers buffers;
    int32_t triangleCount;
    int32_t skirtCount;
    TriangleIndices indices;

private:
    bool NormalsLocked(bool toLocal) const;
};
