#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "terrain_engine/texture/TileImage.h"

class EngineTables;

// The decoded texture of one terrain tile: an RGB or RGBA image of power-of-two
// size, its texture matrix mapping the mesh's longitude and latitude offsets
// from the tile centre, and the identity of the tile it drapes.
class TextureTile : public TileImage
{
public:
    // Edges above this are not tile textures; such payloads are refused.
    static constexpr int kMaxEdge = 4096;

    TextureTile() = default;
    ~TextureTile() override;

    void Assign(int tileSource, int tileLevel, int tileX, int tileY);
    // Decodes a payload. A wrong magic changes nothing; malformed data leaves no
    // pixels. When a stop flag turns true the decoding gives up part way, with
    // the edges left unfilled: the caller drops the tile.
    void Load(const uint8_t* payload, size_t size, const EngineTables& tables, const std::atomic<bool>* stop1,
              const std::atomic<bool>* stop2);
    bool IsLoaded() const { return source != -1 && level != -1 && HasImage(); }

    int32_t source = -1;
    int32_t level = -1;
    int32_t x = -1;
    int32_t y = -1;
};
