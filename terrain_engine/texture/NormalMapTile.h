#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "terrain_engine/texture/TileImage.h"

class EngineTables;

// The normal map of one terrain tile: a surface direction per sample of its
// grid, shown as an RGB image (each component mapped to 0..254) that shades
// the tile. Below level 6 in the flat map mode the directions are first put
// into each sample's own east, north, up axes, as the mesh normals are there.
class NormalMapTile : public TileImage
{
public:
    NormalMapTile() = default;
    ~NormalMapTile() override;

    void Assign(int tileSource, int tileLevel, int tileX, int tileY);
    int GetSource() const { return source; }
    // Decodes a tile data block. A missing or malformed map leaves no image.
    void Load(const uint8_t* block, size_t size, const EngineTables& tables, const std::atomic<bool>* stop1,
              const std::atomic<bool>* stop2, int requestedLayout, bool flatMapView);
    bool IsLoaded() const { return level != -1 && source != -1 && HasImage(); }
    bool IsAdapted() const { return IsLoaded() && adapt; }
    bool IsUnadapted() const { return IsLoaded() && !adapt; }
    void ClearVectors();

    int32_t source = -1;
    int32_t level = -1;
    int32_t x = -1;
    int32_t y = -1;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    double originLon = 0;
    double originLat = 0;
    double stepLon = 0;
    double stepLat = 0;
    std::vector<int8_t> byteVectors;
    std::vector<int16_t> shortVectors;
    std::vector<float> floatVectors;
    bool adapt = false;

private:
    bool DecodeVectors(int encoding, const uint8_t* block, size_t size, size_t at, const EngineTables& tables);
    void WritePixels();
};
