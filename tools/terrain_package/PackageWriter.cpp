/*
 * Writes a terrain package to disk: tiles for each planned level, loose or in containers, and a
 * header file describing them. WritePackage works out a level's tile range, samples the surface
 * for each tile, encodes it and keeps the bytes in memory under their path. Containers can gather
 * tiles of several levels, so they are built and written only after the last level, and the header
 * follows. Header and layer records start as a byte pattern, and the known fields are written over
 * it.
 */
#include "tools/terrain_package/PackageWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "terrain_engine/space/SpaceIntegrity.h"
#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/ElevationEncoder.h"
#include "tools/terrain_package/MeshEncoder.h"
#include "tools/terrain_package/NormalMapEncoder.h"
#include "tools/terrain_package/TextureEncoder.h"

namespace {

// Bytes nobody reads get a pattern, so a reader that looks at them shows up.
void FillPattern(std::vector<uint8_t>& bytes, size_t from)
{
    // The pattern depends on the absolute index, so filling a tail later continues the same
    // sequence.
    for (size_t i = from; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
}

// The offsets of the per-level tables grow with L, so the same field moves between versions. With
// L = 14 the source levels start at 4 + 98 = 102 and the texel sizes at 20 + 686 = 706.
std::vector<uint8_t> LayerRecord(const LayerSpec& layer, int L)
{
    ByteWriter out;
    out.bytes.resize(4132 + 41 * static_cast<size_t>(L) + 20 * layer.rects.size());
    FillPattern(out.bytes, 0);
    out.PutU32(0, static_cast<uint32_t>(layer.firstWord));
    for (int i = 0; i < L; ++i) {
        size_t l = static_cast<size_t>(L);
        size_t k = static_cast<size_t>(i);
        out.PutU32(4 + 4 * k, static_cast<uint32_t>(layer.flags[k]));
        out.bytes[4 + 7 * l + k] = static_cast<uint8_t>(layer.sourceLevel[k]);
        out.bytes[4 + 12 * l + k] = static_cast<uint8_t>(layer.textureSizeExponent[k]);
        out.PutF32(4 + 33 * l + 4 * k, layer.meshParameter[k]);
        out.PutF64(20 + 49 * l + 8 * k, layer.texelSize[k]);
    }
    size_t at = 4108 + 41 * static_cast<size_t>(L);
    for (int v = 0; v < 4; ++v)
        out.PutU32(at + 4 * static_cast<size_t>(v), static_cast<uint32_t>(layer.overall[static_cast<size_t>(v)]));
    out.PutU32(at + 16, static_cast<uint32_t>(layer.rects.size()));
    at += 24;
    for (const auto& rect : layer.rects) {
        for (int v = 0; v < 4; ++v)
            out.PutU32(at + 4 * static_cast<size_t>(v), static_cast<uint32_t>(rect[static_cast<size_t>(v)]));
        at += 20;
    }
    return out.bytes;
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8
           | static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

}  // namespace

std::vector<uint8_t> WriteSpaceHeader(const HeaderSpec& layout)
{
    const int L = layout.version == 1 ? 16 : 14;
    ByteWriter out;
    out.bytes.resize(1948 + 8 * layout.layers.size());
    FillPattern(out.bytes, 0);
    std::memcpy(out.bytes.data(), "ZR3", 4);
    out.PutU32(4, layout.version);
    out.PutText(520, layout.shortName, 16);
    out.PutText(536, layout.firstText, 256);
    out.PutText(792, layout.secondText, 1024);
    const std::array<uint8_t, 16>* blocks[] = {&layout.directoryFlags, &layout.allLevelsFlags, &layout.levelFlags,
                                               &layout.tileFlags};
    for (size_t b = 0; b < 4; ++b) {
        for (size_t i = 0; i < static_cast<size_t>(L); ++i)
            out.bytes[1816 + 32 * b + i] = (*blocks[b])[i];
    }
    out.PutU32(1944, static_cast<uint32_t>(layout.layers.size()));
    for (size_t i = 0; i < layout.layers.size(); ++i) {
        std::vector<uint8_t> record = LayerRecord(layout.layers[i], L);
        // Only the second half of the 8-byte table entry is set, to the record's size. The records
        // follow the table in the same order, so adding up sizes finds each one.
        out.PutU32(1948 + 8 * i + 4, static_cast<uint32_t>(record.size()));
        out.Append(record);
    }
    // Leaves room for the 4-byte check within the minimum size. The body is then rounded up to
    // whole words, as the check reads it word by word: 4097 becomes 4100.
    size_t body = std::max(out.bytes.size(), layout.minimumSize - 4);
    body = (body + 3) & ~static_cast<size_t>(3);
    size_t from = out.bytes.size();
    out.bytes.resize(body);
    FillPattern(out.bytes, from);

    // The check covers each word of the body, pattern bytes included, so it must come after the
    // last change. The words at 512 and 536 enter a second time, in a sum that wraps at 32 bits.
    uint32_t check = kSpaceIntegritySeed;
    for (size_t at = 0; at < body; at += 4)
        check ^= Word(out.bytes, at);
    check ^= kSpaceIntegritySeed + Word(out.bytes, 512) + Word(out.bytes, 536);
    out.U32(check);
    return out.bytes;
}

// Lays out the entries' bytes, a directory of names, offsets and sizes, and a 16-byte trailer with
// the name width and count. From these the directory can be found from the end of the file: it
// starts 16 + count * (nameWidth + 8) bytes before it. The entries come by value, so sorting
// leaves the caller's order alone.
std::vector<uint8_t> WriteContainer(std::vector<std::pair<std::string, std::vector<uint8_t>>> entries,
                                    int nameWidth)
{
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ByteWriter out;
    out.bytes = {'h', 'e', 'a', 'd'};  // entries need not start the file
    std::vector<std::pair<uint32_t, uint32_t>> places;
    for (const auto& entry : entries) {
        places.emplace_back(static_cast<uint32_t>(out.bytes.size()), static_cast<uint32_t>(entry.second.size()));
        out.Append(entry.second);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = out.bytes.size();
        out.Zeros(static_cast<size_t>(nameWidth));
        out.PutText(at, entries[i].first, static_cast<size_t>(nameWidth) - 1);
        out.U32(places[i].first);
        out.U32(places[i].second);
    }
    out.U8('B');
    out.U8('L');
    out.U8('K');
    out.U8(0);
    out.U32(0);
    out.I32(nameWidth);
    out.I32(static_cast<int32_t>(entries.size()));
    return out.bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // fwrite returns 0 when asked for zero bytes, so empty content is accepted without calling it.
    bool written = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    // fclose is tested first, so the file is closed even after a failed write, and an error while
    // flushing counts as failure.
    return std::fclose(file) == 0 && written;
}

// Level letter, then row, then column in hexadecimal. A level has 32 * 2^level columns, so the 256
// at level 3 fit two digits and the 512 at level 4 need three. Level 4, x 300, y 10 gives
// E_00A_12C.
std::string PackageTileName(int level, int x, int y)
{
    int digits = 2 + level / 4;
    char name[32];
    std::snprintf(name, sizeof name, "%c_%0*X_%0*X", 'A' + level, digits, y, digits, x);
    return name;
}

namespace {

// Elevation, up normals and a lattice mesh over the grid, in one block.
std::vector<uint8_t> ThreeDBlock(const GridGeometry& grid, const std::vector<double>& metres,
                                 const std::vector<uint8_t>& elevation, int stride, MeshKind kind)
{
    std::vector<float> up;
    for (size_t i = 0; i < metres.size(); ++i)
        up.insert(up.end(), {0.0f, 0.0f, 1.0f});
    return EncodeLatticeBlock(grid, metres, stride, elevation, EncodeNormalMapPayload(2, up), kind);
}

// A raw RGB checkerboard covering the tile exactly, its colours alternating by level.
std::vector<uint8_t> CheckerTile(int size, double edge, int level)
{
    // One channel of each colour rises by 5 per level; at level 15 they reach 225 and 175, still
    // within a byte.
    const uint8_t light[3] = {static_cast<uint8_t>(150 + 5 * level), 110, 140};
    const uint8_t dark[3] = {60, 140, static_cast<uint8_t>(100 + 5 * level)};
    TexturePlacement place;
    place.cx = place.cy = size / 2;
    place.texelWidth = place.texelHeight = static_cast<float>(edge / size);
    return EncodeRawTexture(place, CheckerTexture(size, size, size / 4, light, dark));
}

}  // namespace

std::string WritePackage(const std::string& folder, const PackageSpec& layout)
{
    int deepest = 13;
    for (const LevelPlan& plan : layout.levels)
        deepest = std::max(deepest, plan.level);
    HeaderSpec header;
    // One level beyond 13 switches the whole package to 16 levels. After this deepest is the
    // version's last level, not the deepest in use.
    header.version = deepest > 13 ? 1 : 0;
    deepest = header.version == 1 ? 15 : 13;
    header.shortName = layout.shortName;
    if (layout.directoryLevel >= 0)
        header.directoryFlags[static_cast<size_t>(layout.directoryLevel)] = 1;

    using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;
    std::map<std::string, Entries> containers;
    std::map<std::string, std::vector<uint8_t>> files;
    int tileIndex = 0;
    for (const LevelPlan& plan : layout.levels) {
        const int level = plan.level;
        const double e = 11.25 / std::ldexp(1.0, level);
        int x0 = static_cast<int>(std::floor((layout.west + 180.0) / e));
        // An edge on a tile boundary does not pull in the next tile: at level 0, longitudes 0 to
        // 11.25 give x0 = 16 and x1 = 17 - 1 = 16.
        int x1 = static_cast<int>(std::ceil((layout.east + 180.0) / e)) - 1;
        int y0 = static_cast<int>(std::floor((layout.south + 90.0) / e));
        int y1 = static_cast<int>(std::ceil((layout.north + 90.0) / e)) - 1;
        LayerSpec layer;
        const size_t at = static_cast<size_t>(level);
        layer.flags[at] = layout.threeD ? 0x1 | 0x2 | 0x4 | 0x8 : 0x1;
        if (layout.threeD) {
            layer.sourceLevel[at] = static_cast<int8_t>(level);
            layer.meshParameter[at] = 2.0f;
            layer.texelSize[at] = e / layout.textureSize;
        }
        int shift = deepest - level;
        // Rectangles count in tiles of the version's last level, with exclusive upper ends: at
        // level 10 of 13, columns 100 to 101 become 800 to 816.
        layer.rects.push_back({x0 << shift, (x1 + 1) << shift, y0 << shift, (y1 + 1) << shift});
        layer.overall = layer.rects.back();
        header.layers.push_back(layer);
        header.allLevelsFlags[at] = plan.storage == TileStorage::AllLevelsContainer;
        header.levelFlags[at] = plan.storage == TileStorage::LevelContainer;
        header.tileFlags[at] = plan.storage == TileStorage::TileContainer;

        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x, ++tileIndex) {
                const int k = layout.gridSize;
                // Dividing by k - 1 puts the outer samples on the tile's edges, which the mesh
                // needs; k must be at least 2.
                GridGeometry grid{k, k, e / (k - 1), e / (k - 1), x * e - 180.0, y * e - 90.0};
                std::vector<double> metres;
                for (int j = 0; j < k; ++j) {
                    for (int i = 0; i < k; ++i)
                        metres.push_back(layout.surface(grid.originLon + i * grid.lonStep, grid.originLat + j * grid.latStep));
                }
                // tileIndex runs on across levels, so a negative plan encoding cycles through all
                // encodings and wide flips after each round: tile 9 has encoding 9 narrow, tile 21
                // has it wide.
                int encoding = plan.encoding >= 0 ? plan.encoding : tileIndex % kElevationEncodings;
                bool wide = (tileIndex / kElevationEncodings) % 2 == 1;
                std::vector<uint8_t> payload = EncodeElevationPayload(encoding, k, metres, wide);
                std::vector<uint8_t> block = layout.threeD ? ThreeDBlock(grid, metres, payload, layout.meshStride, layout.meshKind)
                                                         : EncodeElevationBlock(grid, payload);

                std::string dir = folder + "/";
                std::string lastDirectory;
                if (layout.directoryLevel >= 0 && level >= layout.directoryLevel) {
                    int s = level - layout.directoryLevel;
                    // Dropping s bits gives the ancestor at the directory level: three levels
                    // down, column 137 lies under 17. Coarser levels stay in the main folder.
                    lastDirectory = PackageTileName(layout.directoryLevel, x >> s, y >> s);
                    dir += lastDirectory + "/";
                }
                const std::string name = PackageTileName(level, x, y);
                const std::string& sn = layout.shortName;
                // Entries with equal container paths end up in one file, so the path names just
                // what they share: the tile, the level and directory tile, or the directory tile
                // alone.
                auto store = [&](const std::string& extension, std::vector<uint8_t> bytes) {
                    switch (plan.storage) {
                    case TileStorage::Loose:
                        files[dir + sn + "_" + name + extension] = std::move(bytes);
                        break;
                    case TileStorage::TileContainer:
                        containers[dir + sn + "_" + name + ".zrl"].emplace_back(name + extension, std::move(bytes));
                        break;
                    case TileStorage::LevelContainer:
                        containers[dir + sn + "_LOD_" + static_cast<char>('A' + level) + "_" + lastDirectory + ".zrl"]
                            .emplace_back(name + extension, std::move(bytes));
                        break;
                    case TileStorage::AllLevelsContainer:
                        containers[dir + sn + "_LODS_" + lastDirectory + ".zrl"].emplace_back(name + extension,
                                                                                             std::move(bytes));
                        break;
                    }
                };
                store(".zrz", std::move(block));
                if (layout.threeD)
                    store(".zrt", CheckerTile(layout.textureSize, e, level));
            }
        }
    }
    for (const auto& [path, entries] : containers)
        files[path] = WriteContainer(entries);
    std::error_code error;
    for (const auto& [path, bytes] : files) {
        // The error code keeps this from throwing; a folder that could not be made shows when
        // WriteFile fails to open its file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (!WriteFile(path, bytes))
            return {};
    }
    // Written last, so a failed tile file ends the run before the header is touched.
    const std::string headerPath = folder + "/" + layout.shortName + ".zr3";
    return WriteFile(headerPath, WriteSpaceHeader(header)) ? headerPath : std::string();
}
