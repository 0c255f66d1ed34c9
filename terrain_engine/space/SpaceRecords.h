#pragma once

#include <cstdint>

// The data types of terrain tiles, one bit each.
enum TerrainDataType : uint32_t {
    kDataElevation = 0x1,
    kDataNormalMap = 0x2,
    kDataMesh = 0x4,
    kDataTexture = 0x8,
};

constexpr int kMaxLevels = 16;

// A space's description as the interface hands it out.
struct szrSpaceInfo {
    int32_t version;
    char shortName[16];
    char firstText[256];
    char secondText[1024];
    int32_t layerCount;
};

// A layer's description as the interface hands it out.
struct szrLayerInfo {
    int32_t flags[kMaxLevels];
    int8_t sourceLevel[kMaxLevels];
    float meshParameter[kMaxLevels];
    double texelSize[kMaxLevels];
    int32_t rectCount;
};
