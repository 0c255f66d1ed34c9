#pragma once

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseStyle.h"

#include <cstdint>
#include <mutex>
#include <optional>

class BaseImage;
class BaseString;

struct BaseSize {
    double width;
    double height;
};

// A text in a font with a fill and a stroke style, measured and drawn as the
// platform draws strings: top-down, lines separated by "\n". Every
// measurement and drawing holds the process-wide text-drawing lock.
class BaseDrawString : public BaseObject {
public:
    BaseDrawString(BaseString* text, BaseFont* font);
    ~BaseDrawString() override;

    // The recursive lock around all text measuring and drawing of the process.
    static std::recursive_mutex& textDrawingMutex();

    void setText(BaseString* text);
    void setFillColor(BaseColor* color);
    void setStrokeColor(BaseColor* color, double width);
    BaseString* text() const { return text_; }
    BaseFont* font() const { return font_; }
    BaseStyle* fillStyle() const { return fillStyle_; }
    BaseStyle* strokeStyle() const { return strokeStyle_; }

    // The widest line and the tallest line height times the line count.
    BaseSize size() const;
    // With a flip height H the context is drawn top-down and the rectangle is
    // read in the bottom-up coordinates of the bitmap (y becomes H − y − h).
    void drawInContext(CGContextRef context, double x, double y, double width, double height,
                       std::optional<uint32_t> flipHeight = std::nullopt) const;
    void drawInImage(BaseImage* image, double x, double y, double width, double height) const;

private:
    void draw(CGContextRef context, double x, double y, double width, double height) const;

    BaseStyle* fillStyle_;
    BaseStyle* strokeStyle_;
    BaseFont* font_;
    BaseString* text_;
};
