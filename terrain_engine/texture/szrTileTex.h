#pragma once

#include <cstdint>

// A texture ready to upload: what the renderer needs of one tile image.
struct szrTileTex {
    float matrix[16];      // texture matrix, column-major
    int32_t glFormat;      // 6407 RGB, 6408 RGBA, 32841 or 32873 for one- and two-channel images, 0 otherwise
    int32_t layout;        // pixel layout code
    uint32_t* glName;      // where the renderer stores the texture name after uploading
    const uint8_t* pixels;  // null when there is nothing to upload
    int32_t width;
    int32_t height;
};
