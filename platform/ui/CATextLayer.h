#pragma once

#include <string>

#include "platform/graphics/CTFont.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

// Where a text layer's lines stand across its bounds. Natural is left for the
// left-to-right scripts the application shows.
enum CATextLayerAlignmentMode { kCAAlignmentNatural, kCAAlignmentLeft, kCAAlignmentRight, kCAAlignmentCenter };

// A layer that draws one string in a font face at a font size, in its
// foreground colour, from the top of its bounds, aligned across them and
// clipped to them; lines break only at "\n". Its defaults are the platform's:
// Helvetica at 36 points, opaque white, natural alignment.
class CATextLayer : public CALayer {
public:
    static Ref<CATextLayer> layer();

    const std::string& string() const noexcept { return string_; }
    void setString(std::string string);
    // The face; its own size is not used, the layer's font size is. Nil goes
    // back to the default face.
    CTFont* font() const noexcept { return font_.get(); }
    void setFont(Ref<CTFont> font);
    double fontSize() const noexcept { return fontSize_; }
    void setFontSize(double size);
    CATextLayerAlignmentMode alignmentMode() const noexcept { return alignmentMode_; }
    void setAlignmentMode(CATextLayerAlignmentMode mode);
    UIColor* foregroundColor() const noexcept { return foregroundColor_.get(); }
    void setForegroundColor(Ref<UIColor> color);

    void drawInContext(CGContextRef context) override;

private:
    CATextLayer() = default;

    // The face at the font size, made again after either changes.
    CTFont* sizedFont();

    std::string string_;
    Ref<CTFont> font_;
    double fontSize_ = 36;
    CATextLayerAlignmentMode alignmentMode_ = kCAAlignmentNatural;
    Ref<UIColor> foregroundColor_ = UIColor::whiteColor();
    Ref<CTFont> sizedFont_;
};
