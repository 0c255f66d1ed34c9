#pragma once

#include <cstdint>

class BaseBuffer;
class BaseImage;

// The largest edge, in pixels, of a tile picture that is decoded at all:
// tiles are 512 pixels; anything far larger is refused before any bitmap is
// made, so hostile dimensions cannot cause a huge allocation.
constexpr uint32_t kLargestTileEdge = 4096;

// PNG or JPEG bytes as a new pool-owned bitmap of the picture's size, RGBA
// with premultiplied alpha, 8 bits per component. Every PNG colour type and
// depth, and grey, RGB and CMYK JPEGs, are read. With flip set the picture's
// first row goes into the bitmap's last row. Null when the bytes are neither
// a whole PNG nor a whole JPEG, or the picture is too large. The buffer's
// read position is left at its start.
BaseImage* decodeTileImage(BaseBuffer* bytes, bool flip);
