#pragma once

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseGradientColor.h"

#include <cstdint>

class BaseImage;

// How a path is stroked and filled: a colour or a pattern image, a gradient
// for fills, line width, join and dashes, and the clip-inside, filled and
// no-antialias flags.
class BaseStyle : public BaseObject {
public:
    static constexpr int maxDashes = 5;

    BaseStyle() = default;
    ~BaseStyle() override;

    static BaseStyle* styleWithColor(BaseColor* color, float lineWidth, uint8_t clipInside);

    // Colour and pattern image exclude each other: either setter drops both first.
    void setColor(BaseColor* color);
    void setPatternImage(BaseImage* image);
    void setGradient(BaseGradientColor* gradient);
    void setLineWidth(float width) { lineWidth_ = width; }
    // 1 round, 2 bevel, anything else miter.
    void setLineJoin(int32_t join) { lineJoin_ = join; }
    void setFilled(uint8_t filled) { filled_ = filled; }
    void setNoAntialias(uint8_t noAntialias) { noAntialias_ = noAntialias; }
    // At most five lengths are kept; a count below 1 means a solid line.
    void setLineDash(const float* lengths, int32_t count);

    BaseColor* color() const { return color_; }
    BaseGradientColor* gradient() const { return gradient_; }
    BaseImage* patternImage() const { return patternImage_; }
    float lineWidth() const { return lineWidth_; }
    uint8_t clipInside() const { return clipInside_; }
    uint8_t filled() const { return filled_; }
    uint8_t noAntialias() const { return noAntialias_; }

    // Sets the context's line state (strokes only) and its fill or stroke paint.
    void applyToContext(CGContextRef context, bool forFill) const;

    const char* className() const override;
    // Every setting alike; colour, gradient and pattern image shared.
    BaseObject* copy(int depth) const override;

private:
    // Drops the colour and the pattern image, then keeps the one given.
    void replacePaint(BaseColor* color, BaseImage* image);

    int32_t lineJoin_ = 3;
    BaseColor* color_ = nullptr;
    BaseGradientColor* gradient_ = nullptr;
    BaseImage* patternImage_ = nullptr;
    float lineWidth_ = 1.0f;
    float dashes_[maxDashes] = {};
    int32_t dashCount_ = 0;
    uint8_t clipInside_ = 0;
    uint8_t filled_ = 0;
    uint8_t noAntialias_ = 0;
};
