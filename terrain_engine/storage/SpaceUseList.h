#pragma once

#include <cstdint>
#include <vector>

#include "terrain_engine/support/CQRMutex.h"

class TerrainSpace;

// A space a view draws from, with the data types it uses of it and the level
// ranges chosen for it (-1 = none).
struct SpaceUse {
    TerrainSpace* space;
    uint32_t mask;
    int32_t ranges[4];
};

// A view's space uses in the order they were attached. The loader thread reads
// them while it looks for covering spaces, so readers and appenders hold useLock.
class SpaceUseList
{
public:
    CQRMutex useLock;
    std::vector<SpaceUse> uses;
};
