#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/CALayer.h"

constexpr char kEAGLColorFormatRGBA8[] = "RGBA8";
constexpr char kEAGLColorFormatRGB565[] = "RGB565";

// How a layer's colour renderbuffer is made.
struct EAGLDrawableProperties {
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;
};

// A layer that shows what an OpenGL ES context presents into it: each
// present becomes the layer's contents picture, so snapshots of the screen
// show the frame. Main thread only.
class CAEAGLLayer : public CALayer {
public:
    static Ref<CAEAGLLayer> layer();

    const EAGLDrawableProperties& drawableProperties() const noexcept { return properties_; }
    void setDrawableProperties(EAGLDrawableProperties properties) { properties_ = std::move(properties); }
    // An opaque layer shows its frame without the alpha the frame drew.
    bool isOpaque() const noexcept { return opaque_; }
    void setOpaque(bool opaque) noexcept { opaque_ = opaque; }

    // The size in pixels a renderbuffer made from the layer gets: the bounds
    // times the contents scale, at least one pixel each way.
    int pixelWidth() const;
    int pixelHeight() const;

    // Takes a presented frame: width × height RGBA pixels, rows from the
    // bottom up, alpha straight, as OpenGL reads them back.
    void presentPixels(const uint8_t* rgba, int width, int height);

protected:
    CAEAGLLayer() = default;

private:
    EAGLDrawableProperties properties_;
    bool opaque_ = false;
};
