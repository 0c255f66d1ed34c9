#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class UIColor;
class UIImage;

// An RGBA bitmap (8 bits per component, premultiplied alpha last) on which
// tiles are composed: pictures drawn over it scaled to its size, each
// through an optional mask. Masks act as the clip of a drawing: a grey-level
// mask lets its tile show in proportion to its grey value (white shows,
// black hides); any coloured picture used as a mask lets the tile show
// where the picture has alpha.
class TileCanvas {
public:
    TileCanvas(std::size_t width, std::size_t height);

    // False when the bitmap could not be made.
    bool isValid() const { return !pixels_.empty(); }
    void fill(const UIColor* colour);
    // The picture drawn over the whole canvas, through the mask when there is one.
    void draw(CGImageRef picture, CGImageRef mask);
    // The picture's rectangle (pixels, rows from the top) drawn over the
    // whole canvas.
    void drawPart(CGImageRef picture, CGRect part);
    Ref<UIImage> image();

    // The picture scaled to the size, as premultiplied RGBA rows.
    static std::vector<uint8_t> pixelsOf(CGImageRef picture, std::size_t width, std::size_t height);

private:
    std::size_t width_, height_;
    std::vector<uint8_t> pixels_;
};
