/*
 * Reads a package header from a file or from memory into fixed fields and a list of layers, and
 * refuses the whole header when a check fails. Load bounds the size, reads the file and passes the
 * bytes to Parse. Both begin with Reset, and Parse resets again when it fails after storing
 * something, so a failure leaves an empty space. Reset also clears the id, so SetId must follow a
 * load.
 */
#include "terrain_engine/space/TerrainSpace.h"

#include <cstring>

#include "terrain_engine/space/SpaceIntegrity.h"
#include "terrain_engine/support/CQRFile.h"
#include "terrain_engine/support/EngineStrings.h"
#include "terrain_engine/support/LittleEndian.h"

void TerrainSpace::Reset()
{
    m_id = -1;
    m_directory.clear();
    m_version = -1;
    std::memset(m_shortName, 0, sizeof m_shortName);
    std::memset(m_firstText, 0, sizeof m_firstText);
    std::memset(m_secondText, 0, sizeof m_secondText);
    m_levelCount = 0;
    std::memset(m_directoryFlags, 0, sizeof m_directoryFlags);
    std::memset(m_allLevelsFlags, 0, sizeof m_allLevelsFlags);
    std::memset(m_levelFlags, 0, sizeof m_levelFlags);
    std::memset(m_tileFlags, 0, sizeof m_tileFlags);
    m_layers.clear();
}

bool TerrainSpace::Load(const char* path, bool verify)
{
    Reset();
    CQRFile file;
    if (!file.Open(path))
        return false;
    int64_t size = file.Size();
    // Checked before the allocation below, so the file's size can't demand more than 64 MiB.
    if (size < static_cast<int64_t>(kMinimumSize) || size > kMaximumSize)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        return false;
    file.Close();
    if (!Parse(bytes.data(), bytes.size(), verify))
        return false;
    // Set after Parse, whose Reset would clear it.
    m_directory = DirectoryOf(NormalisePath(path));
    return true;
}

bool TerrainSpace::Parse(const uint8_t* bytes, size_t size, bool verify)
{
    Reset();
    // The fourth byte compared is the literal's terminator, so the header must have a zero there.
    // The size check lets the fixed offsets below be read without further tests.
    if (!bytes || size < kMinimumSize || std::memcmp(bytes, "ZR3", 4) != 0)
        return false;
    if (verify && ReadU32(bytes + ((size - 4) & ~static_cast<size_t>(3))) != SpaceIntegrityWord(bytes, size))
        return false;
    uint32_t version = ReadU32(bytes + 4);
    if (version > 1)
        return false;
    m_version = static_cast<int>(version);
    m_levelCount = version == 1 ? 16 : 14;
    // The seventeenth byte stays zero from Reset, so the search below ends even when all 16 are
    // used.
    std::memcpy(m_shortName, bytes + 520, 16);
    // The short name becomes part of tile file names: it must not leave the package folder.
    if (std::strpbrk(m_shortName, "/\\")) {
        Reset();
        return false;
    }
    std::memcpy(m_firstText, bytes + 536, sizeof m_firstText);
    std::memcpy(m_secondText, bytes + 792, sizeof m_secondText);
    const auto L = static_cast<size_t>(m_levelCount);
    // Version 0 fills 14 entries; levels 14 and 15 keep the zeros of Reset.
    std::memcpy(m_directoryFlags, bytes + 1816, L);
    std::memcpy(m_allLevelsFlags, bytes + 1848, L);
    std::memcpy(m_levelFlags, bytes + 1880, L);
    std::memcpy(m_tileFlags, bytes + 1912, L);

    int32_t layerCount = ReadI32(bytes + 1944);
    // The layer table must fit in the file before anything is allocated for it.
    if (layerCount < 0 || 1948 + 8 * static_cast<uint64_t>(layerCount) > size) {
        Reset();
        return false;
    }
    // Records follow the table in order and without gaps. With two layers the first starts at
    // 1964.
    size_t offset = 1948 + 8 * static_cast<size_t>(layerCount);
    m_layers.resize(static_cast<size_t>(layerCount));
    for (int32_t i = 0; i < layerCount; ++i) {
        int32_t length = ReadI32(bytes + 1948 + 8 * static_cast<size_t>(i) + 4);
        // The offset never passes size, because each length is checked before it is added, so the
        // subtraction can't wrap.
        if (length < 0 || static_cast<uint64_t>(length) > size - offset) {
            Reset();
            return false;
        }
        // A skipped record still keeps its place in the list, so layer indices match the table.
        if (m_layers[static_cast<size_t>(i)].Parse(bytes + offset, static_cast<size_t>(length), m_levelCount)
            == SpaceLayer::ParseResult::Malformed) {
            Reset();
            return false;
        }
        offset += static_cast<size_t>(length);
    }
    return true;
}

// The pointer holds until the next Reset, Load or Parse, which empty the list.
const SpaceLayer* TerrainSpace::Layer(int index) const
{
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return &m_layers[static_cast<size_t>(index)];
}

void TerrainSpace::Describe(szrSpaceInfo* info) const
{
    info->version = m_version;
    // The raw texts may fill their whole field without a terminator.
    StrCopyN(info->shortName, m_shortName, sizeof info->shortName);
    // The length is capped at the field's size, and the string adds the terminator that the raw
    // field may lack.
    std::string first(m_firstText, strnlen(m_firstText, sizeof m_firstText));
    StrCopyN(info->firstText, first.c_str(), sizeof info->firstText);
    std::string second(m_secondText, strnlen(m_secondText, sizeof m_secondText));
    StrCopyN(info->secondText, second.c_str(), sizeof info->secondText);
    info->layerCount = LayerCount();
}

uint32_t TerrainSpace::DataFlags() const
{
    uint32_t flags = 0;
    for (const SpaceLayer& layer : m_layers) {
        for (int32_t f : layer.flags)
            flags |= static_cast<uint32_t>(f);
    }
    return flags;
}
