#pragma once

#include <atomic>

#include "app/instruments/CompositableLayer.h"
#include "platform/graphics/CGPath.h"

// A value in a box with a pointer: mode 0 points right, 1 left, 2 up, 3
// down. Its outline is built once from the size it was made with.
class MarkerLayer : public CompositableLayer {
public:
    static Ref<MarkerLayer> layerWithMode(int mode, double width, double height);
    ~MarkerLayer() override;

    int mode() const noexcept { return mode_.load(); }
    void setMode(int mode);
    float value() const noexcept { return value_; }
    void setValue(float value);
    void makePathIfNeeded();
    CGPathRef markerPath() const noexcept { return path_; }
    // Anchor and position in the host by mode, then added to it.
    void embedInLayer(CALayer* host);

    void drawBackground(CGContextRef context) override;
    void drawContent(CGContextRef context) override;
    void drawFrame(CGContextRef context) override;

protected:
    MarkerLayer() = default;
    void setupMarker(int mode, double width, double height);

private:
    std::atomic<int> mode_{0};
    float value_ = 0;
    CGMutablePathRef path_ = nullptr;
};
