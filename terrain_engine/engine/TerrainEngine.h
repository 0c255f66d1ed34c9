#pragma once

#include <cstdint>

#include "terrain_engine/elevation/TileSampler.h"
#include "terrain_engine/engine/EngineTables.h"
#include "terrain_engine/engine/SlotTable.h"
#include "terrain_engine/loader/CzrLoadStack.h"
#include "terrain_engine/markers/TopoSet.h"
#include "terrain_engine/mesh/BufferReleaseList.h"
#include "terrain_engine/space/TerrainSpace.h"
#include "terrain_engine/storage/TileFileCache.h"
#include "terrain_engine/terrain/TerrainView.h"
#include "terrain_engine/texture/CZRList.h"

// One engine instance: its numbered spaces, views, samplers and marker sets, its loader thread,
// tables, file caches, texture pool and the list of GL buffers to delete.
// Its client serialises the calls; only the loader thread runs beside them.
class TerrainEngine
{
public:
    TerrainEngine(int spaceCapacity, int samplerCapacity, int viewCapacity = 0, int topoSetCapacity = 0);
    ~TerrainEngine();
    TerrainEngine(const TerrainEngine&) = delete;
    TerrainEngine& operator=(const TerrainEngine&) = delete;

    CzrLoadStack& Loader() { return m_loader; }
    TileFileCache& FileCaches() { return m_fileCaches; }
    const EngineTables& Tables() const { return m_tables; }
    CZRList& TexturePool() { return m_texturePool; }
    BufferReleaseList& ReleaseList() { return m_releaseList; }

    // Spaces
    TerrainSpace* GetSpace(int id) const { return m_spaces.Get(id); }
    int NewSpace(const char* path, bool verify);
    int DelSpace(int id);
    int NextSpace(int* cursor, int* space) const;
    // Writes the id of the loaded space of that short name, or -1; always 1.
    int FindSpaceByName(const char* shortName, int* id) const;
    const SlotTable<TerrainSpace>& Spaces() const { return m_spaces; }

    // Views
    TerrainView* GetView(int id) const { return m_views.Get(id); }
    int NewView();
    int DelView(int id);

    // Marker sets
    TopoSet* GetTopoSet(int id) const { return m_topoSets.Get(id); }
    int NewTopoSet(int capacity);
    int DelTopoSet(int id);

    // Samplers
    TileSampler* GetSampler(int id) const { return m_samplers.Get(id); }
    int NewSampler();
    int DelSampler(int id);

    // Texture pool and release list
    int PopReleasedBuffer(unsigned* name);
    int FindPoolTex(int width, int height, int format, int* texture, bool take);
    int AddPoolTex(int texture, int width, int height, int format);
    int PickPoolTexToDelete(int* texture, int keep, int minimumSize, int formatA, int formatB);

private:
    TileFileCache m_fileCaches;
    CzrLoadStack m_loader;
    CZRList m_texturePool;
    BufferReleaseList m_releaseList;
    EngineTables m_tables;
    SlotTable<TerrainSpace> m_spaces;
    SlotTable<TileSampler> m_samplers;
    SlotTable<TerrainView> m_views;
    SlotTable<TopoSet> m_topoSets;
};
