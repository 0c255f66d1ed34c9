#pragma once

#include <vector>

#include "terrain_engine/elevation/ElevationGrid.h"
#include "terrain_engine/storage/BlockContainer.h"

class TerrainEngine;

// Answers ground heights at one level of detail from an ordered list of spaces,
// reading and decoding tiles on the calling thread and keeping the last four.
class TileSampler
{
public:
    static constexpr int kSlots = 4;

    TileSampler(TerrainEngine* engine, int id);
    ~TileSampler();

    int SetLevel(int level);
    int AddSpace(int spaceId);
    int RemoveSpace(int spaceId);
    int SpaceCount() const { return static_cast<int>(m_spaces.size()); }
    int GetSpace(int index, int* spaceId) const;
    int SampleHeight(double longitude, double latitude, bool interpolate, float* height);
    int LoadTile(int slot, int level, int x, int y);

    int Id() const { return m_id; }
    int Level() const { return m_level; }
    // The cache slots, most recently used first (-1 = empty position).
    const int* Order() const { return m_order; }
    const ElevationGrid& Slot(int index) const { return m_slots[index]; }

private:
    void EmptyCache();

    TerrainEngine* m_engine;
    std::vector<int> m_spaces;
    int m_id;
    int m_level = -1;
    int m_order[kSlots];
    ElevationGrid m_slots[kSlots];
    BlockContainer m_container;
};
