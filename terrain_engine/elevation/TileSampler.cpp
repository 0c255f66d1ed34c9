/*
 * Looks up ground heights through a four-slot tile cache that serves a single level at a time.
 * SampleHeight turns a position into tile numbers, walks m_order for a slot holding that tile, and
 * otherwise has LoadTile fill one from the earliest listed space that covers it. m_slots owns the
 * decoded grids while m_order only ranks their indexes, with empty positions kept behind the used
 * ones. A level and at least one space must be set before a height can come back.
 */
#include "terrain_engine/elevation/TileSampler.h"

#include <algorithm>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/storage/TileFetch.h"
#include "terrain_engine/support/CQRFile.h"

TileSampler::TileSampler(TerrainEngine* engine, int id) : m_engine(engine), m_id(id)
{
    // The array has no initialiser of its own, and SampleHeight uses its entries as slot indexes,
    // so each must start as -1.
    std::fill(std::begin(m_order), std::end(m_order), -1);
}

TileSampler::~TileSampler()
{
    m_container.Close();
}

void TileSampler::EmptyCache()
{
    std::fill(std::begin(m_order), std::end(m_order), -1);
    for (ElevationGrid& grid : m_slots)
        grid.Reset();
}

int TileSampler::SetLevel(int level)
{
    if (level < 0 || level >= kLevelCount)
        return 0;
    // Setting the current level again keeps the cache; a real change drops all four tiles, since
    // they belong to the old level.
    if (level != m_level) {
        EmptyCache();
        m_level = level;
    }
    return 1;
}

int TileSampler::AddSpace(int spaceId)
{
    if (spaceId < 0)
        return 0;
    // A repeated id is accepted but not appended, so it keeps its first place and with it its
    // priority in LoadTile.
    if (std::find(m_spaces.begin(), m_spaces.end(), spaceId) == m_spaces.end())
        m_spaces.push_back(spaceId);
    return 1;
}

int TileSampler::RemoveSpace(int spaceId)
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_slots[slot].source != spaceId)
            continue;
        m_slots[slot].Reset();
        // Closes the gap and refills the tail with -1, so empties stay last: dropping slot 1 from
        // 2, 1, 0, 3 leaves 2, 0, 3, -1.
        int* end = std::remove(std::begin(m_order), std::end(m_order), slot);
        std::fill(end, std::end(m_order), -1);
    }
    auto found = std::find(m_spaces.begin(), m_spaces.end(), spaceId);
    if (found == m_spaces.end())
        return 0;
    m_spaces.erase(found);
    return 1;
}

int TileSampler::GetSpace(int index, int* spaceId) const
{
    if (!spaceId)
        return 0;
    if (index < 0 || index >= SpaceCount()) {
        *spaceId = -1;
        return 0;
    }
    *spaceId = m_spaces[static_cast<size_t>(index)];
    return 1;
}

int TileSampler::SampleHeight(double longitude, double latitude, bool interpolate, float* height)
{
    int x = 0;
    int y = 0;
    if (m_level == -1 || m_spaces.empty() || !height || !TileFromLonLat(longitude, latitude, m_level, &x, &y))
        return 0;
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i) {
        if (m_order[i] >= 0 && m_slots[m_order[i]].Is(m_level, x, y)) {
            slot = m_order[i];
            // A hit trades places with the front entry instead of shifting the rest, so the
            // ranking is only roughly by last use.
            std::swap(m_order[0], m_order[i]);
        } else if (m_order[i] < 0) {
            for (int s = 0; s < kSlots && slot < 0; ++s) {
                if (m_slots[s].level == -1)
                    slot = s;
            }
            if (slot < 0)
                return 0;
            LoadTile(slot, m_level, x, y);
            // Shifts the ranking back by one; the entry pushed off the end is an empty one, as
            // position i and those behind it were -1.
            std::copy_backward(m_order, m_order + kSlots - 1, m_order + kSlots);
            m_order[0] = slot;
        }
    }
    if (slot < 0) {
        // With all positions taken and no hit, the slot ranked last is reused; it must be read
        // before the shift overwrites it.
        slot = m_order[kSlots - 1];
        std::copy_backward(m_order, m_order + kSlots - 1, m_order + kSlots);
        m_order[0] = slot;
        LoadTile(slot, m_level, x, y);
    }
    return m_slots[slot].Sample(longitude, latitude, interpolate, height) ? 1 : 0;
}

int TileSampler::LoadTile(int slot, int level, int x, int y)
{
    if (slot < 0 || slot >= kSlots)
        return 0;
    TerrainSpace* space = nullptr;
    for (int id : m_spaces) {
        TerrainSpace* candidate = m_engine->GetSpace(id);
        if (!candidate)
            continue;
        for (int i = 0; i < candidate->LayerCount() && !space; ++i) {
            if (candidate->Layer(i)->Covers(level, x, y, kDataElevation))
                space = candidate;
        }
        // The earliest space with a covering elevation layer wins, and later ones are not tried
        // even if its tile turns out unreadable.
        if (space)
            break;
    }
    ElevationGrid& grid = m_slots[slot];
    grid.Reset();
    if (!space) {
        // A miss is cached like a tile: further queries of it give nothing at once.
        DecodeElevationTile(grid, -1, level, x, y, nullptr, 0);
        return 1;
    }
    std::string path;
    std::string entry;
    if (!BuildTileFileNames(*space, level, x, y, &path, &entry, false))
        return 0;
    std::vector<uint8_t> bytes;
    if (!entry.empty()) {
        if (m_container.FindEntry(path.c_str(), entry.c_str(), true)) {
            ReadTileEntry(m_container, &bytes);
            m_container.CloseEntry();
        }
    } else {
        CQRFile file;
        if (file.Open(path.c_str()))
            ReadTileFile(file, &bytes);
    }
    // A failed read still reaches the decoder, as null with size 0.
    DecodeElevationTile(grid, space->Id(), level, x, y, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    return 1;
}
