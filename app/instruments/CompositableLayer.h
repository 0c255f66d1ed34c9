#pragma once

#include <string_view>

#include "kit/ui/AbstractLayer.h"
#include "platform/ui/UIColor.h"

// A kit layer that paints itself in three passes (background, content,
// frame) in a system whose origin is its bottom-left corner, y up. Its
// background and frame colours are its own (nil is not drawn); the
// compositor's plain layer background stays unset.
class CompositableLayer : public AbstractLayer {
public:
    // Background white 0 at alpha 0.45, frame white 1 at alpha 0.95.
    static Ref<CompositableLayer> layerWithHeight(double height, double width);

    UIColor* drawnBackgroundColor() const noexcept { return background_.get(); }
    void setDrawnBackgroundColor(Ref<UIColor> color);
    UIColor* frameColor() const noexcept { return frame_.get(); }
    void setFrameColor(Ref<UIColor> color);

    void drawInContext(CGContextRef context) override;
    virtual void drawBackground(CGContextRef context);
    virtual void drawContent(CGContextRef context);
    virtual void drawFrame(CGContextRef context);

    static double widthForString(std::string_view text, const char* fontName, double size);

protected:
    CompositableLayer() = default;
    // The kit's default look on a layer set up at that size.
    void setupComposite(double height, double width);

private:
    Ref<UIColor> background_;
    Ref<UIColor> frame_;
};
