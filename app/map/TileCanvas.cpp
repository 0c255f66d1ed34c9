/*
 * Composes map tiles in a plain byte buffer. Each picture, and its mask if it has one, is first
 * rendered to the canvas size by pixelsOf(), then blended into the buffer by hand in draw(). A
 * short-lived bitmap context lends the drawing functions access to such buffers, both for reading
 * pictures in and for turning the result into an image. A canvas of unusable size keeps an empty
 * buffer, and the drawing methods then do nothing.
 */
#include "app/map/TileCanvas.h"

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <algorithm>
#include <cmath>

namespace {

// A bitmap context over the pixels, drawn into and dropped at once.
class BitmapContext {
public:
    // The context writes straight into the vector's storage, so the vector must outlive it and
    // must not be resized meanwhile. get() is null if the context could not be made.
    BitmapContext(std::vector<uint8_t>& pixels, std::size_t width, std::size_t height)
    {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        context_ = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, space,
                                         kCGImageAlphaPremultipliedLast);
        CGColorSpaceRelease(space);
    }
    ~BitmapContext() { CGContextRelease(context_); }
    // A copy would release the same context twice.
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;
    CGContextRef get() const { return context_; }

private:
    CGContextRef context_;
};

uint8_t scaled(unsigned value, unsigned coverage)
{
    // Adding 127 rounds to nearest: 100 at coverage 130 is 50.98 and gives 51. Full coverage
    // returns the value unchanged.
    return static_cast<uint8_t>((value * coverage + 127) / 255);
}

} // namespace

TileCanvas::TileCanvas(std::size_t width, std::size_t height) : width_(width), height_(height)
{
    // The limit also bounds the memory: 8192 by 8192 takes 268435456 bytes. The zeros make a new
    // canvas fully transparent.
    if (width > 0 && height > 0 && width <= 8192 && height <= 8192)
        pixels_.assign(width * height * 4, 0);
}

void TileCanvas::fill(const UIColor* colour)
{
    const auto channel = [](double value) { return static_cast<unsigned>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    const unsigned alpha = channel(colour->alpha());
    // Colours are stored multiplied by alpha: pure red at alpha 0.5 becomes 128, 0, 0, 128. The
    // fill replaces what was there rather than blending with it.
    const uint8_t pixel[4] = {scaled(channel(colour->red()), alpha), scaled(channel(colour->green()), alpha),
                              scaled(channel(colour->blue()), alpha), static_cast<uint8_t>(alpha)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(pixel, pixel + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

std::vector<uint8_t> TileCanvas::pixelsOf(CGImageRef picture, std::size_t width, std::size_t height)
{
    // Starts transparent, so a null picture or a failed context yields all zeros.
    std::vector<uint8_t> pixels(width * height * 4, 0);
    BitmapContext context(pixels, width, height);
    if (context.get() && picture) {
        CGContextDrawImage(context.get(), CGRectMake(0, 0, width, height), picture);
        // Brings the memory level with what was drawn.
        (void)CGBitmapContextGetData(context.get());
    }
    return pixels;
}

void TileCanvas::draw(CGImageRef picture, CGImageRef mask)
{
    if (!isValid() || !picture)
        return;
    const std::vector<uint8_t> source = pixelsOf(picture, width_, height_);
    std::vector<uint8_t> coverage(width_ * height_, 255);
    if (mask) {
        const std::vector<uint8_t> clip = pixelsOf(mask, width_, height_);
        // The mode is chosen for the whole mask: a single coloured pixel makes every pixel count
        // by its alpha instead of its grey value.
        bool grey = true;
        for (std::size_t i = 0; grey && i < clip.size(); i += 4)
            grey = clip[i] == clip[i + 1] && clip[i] == clip[i + 2];
        // Grey values are premultiplied: black and transparent both hide.
        for (std::size_t p = 0; p < coverage.size(); ++p)
            coverage[p] = grey ? clip[p * 4] : clip[p * 4 + 3];
    }
    for (std::size_t p = 0; p < coverage.size(); ++p) {
        const unsigned shown = coverage[p];
        if (shown == 0)
            continue;
        const uint8_t* from = &source[p * 4];
        uint8_t* to = &pixels_[p * 4];
        // Source over destination: opaque red at coverage 128 over opaque white adds 128 to the
        // 127 kept in red and alpha, and leaves 127 in green and blue. The cap below stops a
        // larger sum from wrapping round in its byte.
        const unsigned kept = 255 - scaled(from[3], shown);
        for (int c = 0; c < 4; ++c)
            to[c] = static_cast<uint8_t>(std::min(255u, unsigned(scaled(from[c], shown)) + scaled(to[c], kept)));
    }
}

void TileCanvas::drawPart(CGImageRef picture, CGRect part)
{
    // The cut is owned here. Without one the canvas stays as it was.
    CGImageRef cut = picture ? CGImageCreateWithImageInRect(picture, part) : nullptr;
    if (!cut)
        return;
    draw(cut, nullptr);
    CGImageRelease(cut);
}

Ref<UIImage> TileCanvas::image()
{
    if (!isValid())
        return {};
    // The image is a copy of the pixels.
    BitmapContext context(pixels_, width_, height_);
    if (!context.get())
        return {};
    CGImageRef picture = CGBitmapContextCreateImage(context.get());
    Ref<UIImage> image = UIImage::imageWithCGImage(picture);
    CGImageRelease(picture);
    return image;
}
