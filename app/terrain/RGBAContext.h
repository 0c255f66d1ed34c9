#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGContext.h"

// A small RGBA bitmap (8 bits per component, premultiplied alpha last, device
// RGB) over a buffer of its own, sized up to the multiples a texture wants:
// columns to 128, rows to 32. uWidth × uHeight is the part in use.
class RGBAContext : public NSObject {
public:
    // The size asked for rounded up to 128 × 32 multiples; uWidth × uHeight
    // the size asked for.
    static Ref<RGBAContext> createWithWidth(unsigned width, unsigned height);
    // The multiples createWithWidth allocates.
    static unsigned roundedWidth(unsigned width) { return ((width - 1) & ~127u) + 128; }
    static unsigned roundedHeight(unsigned height) { return ((height - 1) & ~31u) + 32; }

    ~RGBAContext() override;

    // (Re)creates the buffer and the context; on failure the object keeps no
    // context and says why through the diagnostics.
    virtual void makeContextWithWidth(unsigned width, unsigned height);

    unsigned width() const noexcept { return width_; }
    unsigned height() const noexcept { return height_; }
    unsigned uWidth() const noexcept { return uWidth_.load(); }
    unsigned uHeight() const noexcept { return uHeight_.load(); }
    void setUWidth(unsigned width) noexcept { uWidth_.store(width); }
    void setUHeight(unsigned height) noexcept { uHeight_.store(height); }
    CGContextRef context() const noexcept { return context_; }
    // The pixels, level with the drawing so far; null without a context.
    const uint8_t* bitmapData() const;
    int bitmapBytesPerRow() const noexcept { return bitmapBytesPerRow_; }
    int bitmapByteCount() const noexcept { return bitmapByteCount_; }

protected:
    RGBAContext() = default;
    // The rounded bitmap and the size in use, as createWithWidth makes them.
    void allocateFor(unsigned width, unsigned height);

private:
    void releaseContext();

    unsigned width_ = 0, height_ = 0;
    std::atomic<unsigned> uWidth_ {0}, uHeight_ {0};
    CGContextRef context_ = nullptr;
    std::vector<uint8_t> buffer_;
    int bitmapBytesPerRow_ = 0;
    int bitmapByteCount_ = 0;
};
