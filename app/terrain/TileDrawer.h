#pragma once

#include <cstddef>
#include <cstdint>

#include "terrain_engine/engine/TerrainEngineInterface.h"

struct sInExt;

// Draws the tiles of the engine's draw list with fixed-function GL: their
// meshes from buffer objects or client memory, their texture layers through
// the engine's texture pool, the height colouring and the terrain-awareness
// overlay. Holds no tile between calls. The GL context must be current.
class TileDrawer {
public:
    // `options` and `viewMode` are read at every call, so they follow the renderer's.
    TileDrawer(const ZR3Handle& engine, const sInExt& options, const int32_t& viewMode);

    // GL format and type of a pixel layout code (1 to 5); false for any other.
    static bool UploadFormat(int code, unsigned* format, unsigned* type);
    // A texture defined from pixels (null: empty) with the filters and
    // clamping of an upload, left bound; 0 when GL gives no name or the code is unknown.
    unsigned NewTexture(int width, int height, int code, const void* pixels);

    void SetRamps(unsigned heightRamp, unsigned awarenessRamp);

    void PutTexGL(szrViewTile* tile, szrTileTex* slot);
    void BuildTileBO(szrViewTile* tile);
    void AssignTileArrays(szrViewTile* tile, int which);
    void ReleaseTileArrays();
    void DrawTileImg(szrViewTile* tile);
    // Slots of one level's layer; the drawn flag is set when one is drawn.
    void DrawTileTexLod(szrViewTile* tile, int level, bool* drawn);
    void DrawTileZ(szrViewTile* tile);
    void DrawTileElv(szrViewTile* tile);
    void DrawTileMesh(szrViewTile* tile);
    void DrawTileMeshNoBorder(szrViewTile* tile);
    // Uploads for the coming frame: buffers and every chosen slot still in memory.
    void UploadTile(szrViewTile* tile);

    // Textures defined or replaced since construction.
    long textureUploads() const noexcept { return uploads_; }
    // Layout codes of the last opaque and translucent uploads, which the pool keeps.
    int opaqueLayout() const noexcept { return opaqueLayout_; }
    int alphaLayout() const noexcept { return alphaLayout_; }
    void SetLayouts(int opaque, int alpha) noexcept { opaqueLayout_ = opaque, alphaLayout_ = alpha; }

private:
    // The slots of a level from `start` down to `end`; false without any available.
    bool chooseSlots(const szrViewTile* tile, int level, int* start, int* end) const;
    bool lightOn() const;
    void drawTriangles(const szrViewTile* tile, int triangles);
    void drawShortBatches(const szrViewTile* tile, int triangles);
    // Points the arrays at the tile's vertices from firstVertex on.
    void pointArrays(const szrViewTile* tile, size_t firstVertex);
    void setFilters() const;

    const ZR3Handle& engine_;
    const sInExt& options_;
    const int32_t& viewMode_;
    unsigned heightRamp_ = 0, awarenessRamp_ = 0;
    long uploads_ = 0;
    int opaqueLayout_ = 0, alphaLayout_ = 0;
    int wordIndices_ = -1;  // whether the context draws 32-bit indices; -1 until asked
};
