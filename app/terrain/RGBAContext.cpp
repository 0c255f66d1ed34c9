#include "app/terrain/RGBAContext.h"

#include <new>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/graphics/CGColorSpace.h"

namespace {
constexpr std::string_view kArea = "app.terrain";
}

Ref<RGBAContext> RGBAContext::createWithWidth(unsigned width, unsigned height)
{
    Ref<RGBAContext> bitmap(new RGBAContext());
    bitmap->allocateFor(width, height);
    return bitmap;
}

RGBAContext::~RGBAContext() { releaseContext(); }

void RGBAContext::allocateFor(unsigned width, unsigned height)
{
    makeContextWithWidth(roundedWidth(width), roundedHeight(height));
    uWidth_.store(width);
    uHeight_.store(height);
}

const uint8_t* RGBAContext::bitmapData() const
{
    return context_ ? static_cast<const uint8_t*>(CGBitmapContextGetData(context_)) : nullptr;
}

void RGBAContext::releaseContext()
{
    if (context_)
        CGContextRelease(context_);
    context_ = nullptr;
    std::vector<uint8_t>().swap(buffer_);
}

void RGBAContext::makeContextWithWidth(unsigned width, unsigned height)
{
    width_ = width;
    height_ = height;
    releaseContext();
    bitmapBytesPerRow_ = static_cast<int>(width * 4);
    bitmapByteCount_ = static_cast<int>(height) * bitmapBytesPerRow_;

    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    if (!space) {
        Diagnostics::report(Diagnostics::Level::error, kArea, "Error allocating color space");
        return;
    }
    try {
        buffer_.assign(static_cast<std::size_t>(bitmapByteCount_), 0);
    } catch (const std::bad_alloc&) {
        Diagnostics::report(Diagnostics::Level::error, kArea, "Memory not allocated!");
    }
    if (!buffer_.empty()) {
        context_ = createBitmapContextOverClearMemory(buffer_.data(), width, height, 8,
                                                      static_cast<std::size_t>(bitmapBytesPerRow_), space,
                                                      kCGImageAlphaPremultipliedLast);
        if (!context_) {
            std::vector<uint8_t>().swap(buffer_);
            Diagnostics::report(Diagnostics::Level::error, kArea, "Context not created!");
        }
    }
    CGColorSpaceRelease(space);
}
