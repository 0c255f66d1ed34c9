#pragma once

#include <atomic>
#include <cstdint>

class TerrainEngine;
class SpaceUseList;

// What a tile's loading pass needs of its view. The options are atomic: the
// client sets them between frames while the loader may be decoding.
struct TileContext {
    TerrainEngine* engine = nullptr;
    SpaceUseList* uses = nullptr;
    std::atomic<bool> interlaced{false};
    std::atomic<bool> flatMapMode{false};  // view mode 3
    std::atomic<int> texRGBMode{1};
    std::atomic<int> texRGBAMode{3};
};
