#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/loader/CzrTask.h"
#include "terrain_engine/mesh/TileBoundsGeometry.h"
#include "terrain_engine/mesh/TileMesh.h"
#include "terrain_engine/storage/TileFetch.h"
#include "terrain_engine/terrain/TileContext.h"
#include "terrain_engine/terrain/TileDesc.h"
#include "terrain_engine/texture/NormalMapTile.h"
#include "terrain_engine/texture/TextureTile.h"
#include "terrain_engine/texture/TileImage.h"

// Request flags of a tile; the low byte is also a view's data-use mask.
enum TileRequest : uint32_t {
    TILE_ELEVATION = 0x1,
    TILE_NORMALS = 0x2,
    TILE_MESH = 0x4,
    TILE_TEXTURE = 0x8,
    TILE_BOUNDS = 0x10,
    TILE_IMAGE = 0x20,
    TILE_MESH_FROM_ELEVATION = 0x1000,
    TILE_MESH_FROM_MESH = 0x2000,
    TILE_MESH_EMPTY = 0x4000,
    TILE_TEXTURE_RELOAD = 0x8000,
    TILE_MESH_MODE = 0x10000,
    TILE_BOUNDS_MODE = 0x20000,
};

// The mesh follow-ups that keep a mesh from being complete.
constexpr uint32_t kMeshFollowUps = TILE_MESH_FROM_ELEVATION | TILE_MESH_FROM_MESH | TILE_MESH_EMPTY | TILE_MESH_MODE;

// One cell of the grid with the data a view asked for. The view's walk sets
// request flags and pushes the tile to the loader; Run fetches and decodes
// what they ask for, in a fixed order. The request words are atomic: the
// client reads them while a pass may be serving.
class CzrTile : public CzrTask
{
public:
    static constexpr int kLayers = 4;

    CzrTile() { Reset(); }
    ~CzrTile() override { Reset(); }

    int Run(const std::atomic<bool>* stop) override;
    int Release() override;
    int GetKey0() override { return desc.view; }
    int GetKey1() override { return desc.level; }
    int GetKey2() override { return -1; }
    int GetKey3() override { return -1; }

    void Reset();
    bool IsFree() const { return desc.level == -1; }
    void SetRange(double min, double mid, double max) { desc.SetRange(min, mid, max); }
    bool GetRange(double* min, double* mid, double* max);
    bool TakeMeshRange();
    void CopyGeometry(const TileDesc& from);
    int CountOtherRefs() const;
    void DropRefs();
    void MarkSeen();
    void MarkKept();
    bool WasSeen() const { return desc.flags & TileDesc::kSeen; }
    // Keeps only the requests and data the view still wants (its data-use
    // mask), deleting the rest unless a pass is running. With normalAdapt, a
    // coarse normal map decoded for the other side of view mode 3 goes too,
    // so that the next request decodes it for the view's mode.
    void TrimRequests(uint32_t dataUse, int mode, bool normalAdapt);
    // Deletes every data object, for a view whose spaces all went.
    void DropAll();
    // Deletes the data taken from a space the view no longer uses; the
    // remaining texture layers close up in order with their reload marks.
    void DropSpace(int space);
    // Checks the data of the given kinds against the spaces that cover the
    // tile now. Elevation, normal map and mesh from a space that no longer
    // covers it go (as does an empty one where a space now covers it); the
    // texture layers are put in the order of the covering spaces, keeping
    // what is held and marking the slots to reload, down to the first opaque one.
    void Revalidate(uint32_t kinds);

    bool Has(uint32_t bits) const { return (present.load() & bits) == bits; }
    bool PendingOrServing(uint32_t bits) const { return (pending.load() | serving.load()) & bits; }
    bool MeshComplete() const;
    bool BoundsComplete() const;
    bool TexturesComplete() const;
    bool HasOpaqueLayer() const;

    // A counted link to another tile (or null).
    static void Link(CzrTile*& field, CzrTile* target);

    TileContext* context = nullptr;
    TileDesc desc;
    std::atomic<uint32_t> pending{0};
    std::atomic<uint32_t> serving{0};
    std::atomic<uint32_t> present{0};
    uint8_t reload[kLayers] = {};
    std::unique_ptr<TileBoundsGeometry> bounds;
    std::unique_ptr<ElevationGrid> elevation;
    std::unique_ptr<NormalMapTile> normalMap;
    std::unique_ptr<TileMesh> mesh;
    std::unique_ptr<TileCellImage> image;
    std::unique_ptr<ElevationGrid> meshElevation;
    std::unique_ptr<TextureTile> layers[kLayers];
    int32_t refCount = 0;
    CzrTile* elevationSource = nullptr;
    CzrTile* meshSource = nullptr;
    CzrTile* textureParent = nullptr;
    bool textureNeedsParent = false;
    CzrTile* normalParent = nullptr;
    bool normalNeedsParent = false;
    CzrTile* imageParent = nullptr;
    bool imageNeedsParent = false;
    bool decided = false;
    bool drawn = false;
    bool childrenAsked = false;
    bool normalsForFlatMap = false;  // the normal map was decoded for view mode 3

private:
    template <typename Step>
    void Serve(uint32_t bit, Step step);
    // No longer holding nor asking for these kinds.
    void Forget(uint32_t bits);
    void DeleteElevation();
    void DeleteNormalMap();
    void DeleteMesh();
    void DeleteLayers();
    void DeleteLayer(int slot);
    // After the layers went: fetched again in full when none is left.
    void SettleLayers();
    // The space covering the tile first for a data type, -1 for none.
    int CoveringSpace(uint32_t type) const;
    void RevalidateLayers();
    std::unique_ptr<TextureTile> LoadLayer(const TileSource& source, const std::vector<uint8_t>& data,
                                           const std::atomic<bool>* stop);
    void LoadTextures(const std::atomic<bool>* stop, TileFileCache* caches);
    void ReloadTextures(const std::atomic<bool>* stop, TileFileCache* caches);
};
