#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "terrain_engine/space/SpaceLayer.h"

// A terrain package as described by its "zr3" space header.
class TerrainSpace
{
public:
    static constexpr size_t kMinimumSize = 6044;
    // Headers are small; anything this large is not one.
    static constexpr int64_t kMaximumSize = 64 << 20;

    TerrainSpace() { Reset(); }
    void Reset();
    bool Load(const char* path, bool verify);
    // Reads a header held in memory (the directory stays as it is).
    bool Parse(const uint8_t* bytes, size_t size, bool verify);

    int Id() const { return m_id; }
    void SetId(int id)
    {
        if (id >= 0)
            m_id = id;
    }
    const std::string& Directory() const { return m_directory; }
    int Version() const { return m_version; }
    const char* ShortName() const { return m_shortName; }
    int LevelCount() const { return m_levelCount; }
    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    const SpaceLayer* Layer(int index) const;
    bool IsDirectoryLevel(int level) const { return Flag(m_directoryFlags, level); }
    bool IsAllLevelsContainer(int level) const { return Flag(m_allLevelsFlags, level); }
    bool IsLevelContainer(int level) const { return Flag(m_levelFlags, level); }
    bool IsTileContainer(int level) const { return Flag(m_tileFlags, level); }

    void Describe(szrSpaceInfo* info) const;
    // The OR of every layer's flags at every level.
    uint32_t DataFlags() const;

private:
    static bool Flag(const uint8_t* flags, int level) { return level >= 0 && level < kMaxLevels && flags[level]; }

    int m_id;
    std::string m_directory;
    int m_version;
    char m_shortName[17];  // 16 bytes of the header and a terminator
    char m_firstText[256];
    char m_secondText[1024];
    int m_levelCount;
    uint8_t m_directoryFlags[kMaxLevels];
    uint8_t m_allLevelsFlags[kMaxLevels];
    uint8_t m_levelFlags[kMaxLevels];
    uint8_t m_tileFlags[kMaxLevels];
    std::vector<SpaceLayer> m_layers;
};
