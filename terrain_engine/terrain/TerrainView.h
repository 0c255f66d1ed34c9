#pragma once

#include <cstdint>
#include <vector>

#include "terrain_engine/geometry/TileCamera.h"
#include "terrain_engine/storage/SpaceUseList.h"
#include "terrain_engine/terrain/CzrTile.h"
#include "terrain_engine/terrain/SunSkyMatrices.h"
#include "terrain_engine/terrain/TileContext.h"
#include "terrain_engine/terrain/ViewRecords.h"

class TerrainEngine;

// The options of a view with the level ranges and radius tables derived from them.
struct TerrainViewOptions {
    int mode = 0;
    bool sideViews = false;
    float sideAngle = 50.0f;
    int quality = 0;
    int userMinLevel = 0;
    int userMaxLevel = 15;
    bool useUserMin = false;
    bool useUserMax = false;
    bool meshLod2D = false;
    int firstLevel = 0;
    int lastLevel = 15;
    double horizon = 5000000.0;
    bool rangesComputed = false;
    bool qualityTableValid = false;
    bool interlaced = false;
    bool normalAdapt = false;
    int texRGBMode = 1;
    int texRGBAMode = 3;
    bool edgesBuilt = false;
    double edge[16] = {};
    double wide[16] = {};
    double detail[16] = {};
    double visRadius[16] = {};
    double keepRadius[16] = {};
    float visRadius32[16] = {};
    float keepRadius32[16] = {};
    double cachedAltitude = 0;
    int cachedMin = -1;
    int cachedMax = -1;
    double cachedResolution = 0;
    int cachedWidth = 0;
    int cachedHeight = 0;
};

// The camera as set, and as completed by frame preparation.
struct TerrainViewState {
    double longitude = 0;
    double latitude = 0;
    double requestedAltitude = 0;
    double heading = 0;
    double pitch = 0;
    double roll = 0;
    int width = 0;
    int height = 0;
    double metresPerPixel = 0;
    double degreesPerPixel = 0;
    bool keepAbove = false;
    double clearance = 0;
    uint32_t dataUse = 0;
    int sunMode = 1;
    double sunHeading = 180;
    double sunPitch = 30;
    bool dawn = false;
    int mode = 3;
    bool normalAdapt = false;
    bool sideViews = false;
    float sideAngle = 0;
    double sideCos = 1;
    double sideSin = 0;
    bool groundFound = false;
    double groundHeight = 0;
    double altitude = 0;  // effective
    float altitude32 = 0;
    bool valid = false;
    TileCamera camera;  // position, axes and angles in radians
    float position32[3] = {};
    double ground[3] = {};
    float ground32[3] = {};
    SunSkyMatrices lighting;
};

// One rendering context of an engine: the spaces it draws from, its options
// and camera, and the tiles it keeps in a fixed pool with a table per level.
class TerrainView
{
public:
    static constexpr int kPoolSize = 3000;
    static constexpr int kSlotsPerLevel = 750;

    TerrainView(TerrainEngine& engine, int id);
    ~TerrainView();
    TerrainView(const TerrainView&) = delete;
    TerrainView& operator=(const TerrainView&) = delete;

    int Id() const { return m_id; }
    int SetParam(const szrViewCfg* config);
    int SetView(const szrViewPrmIn* input);
    // The camera and options of the last frame.
    int GetView(szrViewPrmOut* output) const;
    int UseSpace(int space);
    int SetSpaceUse(int space, uint32_t change, uint32_t values);
    int FindSpaceUse(int space, uint32_t* mask);
    int UnuseSpace(int space);
    int UnuseAllSpaces();
    int PreRender(int pushMode);
    int GetDrawList(szrViewTile* record, int* cursor, const float* projection, bool flag2D, int side);
    int ComputeNearFar(float nearLimit, float farLimit, float* nearOut, float* farOut) const;
    // Where headings land across the screen, as fractions of its width from the left.
    int ProjectHeadings(float fieldOfView, const float* headings, int count, float* positions, char* visible);
    // The model-view of an object at a place, turned by three angles (degrees);
    // the second form turns it about y, x, z instead of z, x, y after standing it up.
    int GetLocalMV(double longitude, double latitude, double height, const double angles[3], bool second,
                   double* outDouble, float* outFloat) const;
    bool GroundHeight(double longitude, double latitude, bool useMeshes, double* height);

    const TerrainViewOptions& AppliedOptions() const { return m_appliedOptions; }
    const TerrainViewState& AppliedState() const { return m_appliedState; }
    int TilesInUse() const { return m_inUse; }
    int LevelCount(int level) const { return m_counts[level]; }
    CzrTile* FindTile(const TileDesc& desc);
    // Waits until no tile of the view is queued or running.
    void WaitIdle();

private:
    void SelectLodRange();
    void CompleteState(bool found, double ground);
    void ComputeRanges();
    bool Inside(TileDesc& desc, bool keep) const;
    template <typename T>
    bool InsideIn(TileDesc& desc, bool keep) const;
    void ReleaseTiles();
    void WalkTiles();
    void VisitCell(const TileDesc& desc);
    void VisitTile(CzrTile* tile);
    void WalkChildren(TileDesc& parent, CzrTile* parentTile);
    void RequestTile(CzrTile* tile);
    CzrTile* FindTileNear(const TileDesc& desc, int* hint);
    CzrTile* FindOrAllocTile(const TileDesc& desc, bool* isNew);
    void RemoveTile(int level, int slot);
    void DropTiles(bool forget);
    bool DecideDraw(CzrTile* tile, bool flag2D);
    bool RequiredComplete(const CzrTile* tile) const;
    int CollectTextures(CzrTile* tile, CzrTile* base, int limit, szrViewTile* record);
    template <typename Valid, typename Fill>
    int CollectStack(CzrTile* tile, int limit, CzrTile* CzrTile::*parent, bool CzrTile::*needsParent, Valid valid,
                     Fill fill, szrViewTile* record);
    CzrTile* ParentOf(CzrTile* tile);
    void ApplyContext();

    TerrainEngine& m_engine;
    int m_id;
    int m_pushMode = 0;
    SpaceUseList m_uses;
    TileContext m_context;
    bool m_levelsDirty = true;
    int m_dataMin = -1, m_dataMax = -1;
    int m_texMin = -1, m_texMax = -1;
    int m_meshMin = -1, m_meshMax = -1;
    TerrainViewOptions m_options;
    TerrainViewOptions m_appliedOptions;
    TerrainViewState m_state;
    TerrainViewState m_appliedState;
    std::vector<CzrTile> m_pool;
    CzrTile* m_tables[16][kSlotsPerLevel] = {};
    int m_counts[16] = {};
    int m_inUse = 0;
    CzrTile* m_lastAnswer[16] = {};
    float m_headingFieldOfView = 0;
    float m_headingTangent = 0;
};

// Frees the pixels of a texture layer the renderer has uploaded.
int FreeTileTexPixels(szrViewTile* record, int level, int layer);
