/*
 * Measures text line by line and draws it with a fill and a stroke colour. Drawing runs from
 * drawInImage through drawInContext, which flips the coordinates if asked and guards the context's
 * state, to draw, which sets colours and mode and hands over the text. Measuring and drawing share
 * one process-wide lock. The object holds a reference to its text, font and both styles, and the
 * setters swap those references.
 */
#include "qlx/draw/BaseDrawString.h"

#include "platform/diagnostics/Diagnostics.h"
#include "platform/graphics/TextDrawing.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"

#include <algorithm>
#include <string_view>

namespace {

// Built before main and kept to the end of the process.
std::recursive_mutex textMutex;

// A missing style or colour is reported and becomes transparent black, so drawing goes on with
// that part invisible.
void componentsOf(const BaseStyle* style, const char* complaint, float rgba[4])
{
    if (style && style->color()) {
        style->color()->getComponents(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
        return;
    }
    Diagnostics::report(Diagnostics::Level::info, "qlx.draw", complaint);
    std::fill(rgba, rgba + 4, 0.0f);
}

} // namespace

// Starts with opaque black fill and a clear stroke of width 1, so text is drawn in fill and stroke
// mode even before setStrokeColor is called.
BaseDrawString::BaseDrawString(BaseString* text, BaseFont* font)
    : fillStyle_(retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 0, 1), 0, 0))),
      strokeStyle_(retain(BaseStyle::styleWithColor(BaseColor::clearColor(), 1.0f, 0))), font_(retain(font)),
      text_(retain(text))
{
}

BaseDrawString::~BaseDrawString()
{
    release(fillStyle_);
    release(strokeStyle_);
    release(font_);
    release(text_);
}

std::recursive_mutex& BaseDrawString::textDrawingMutex() { return textMutex; }

void BaseDrawString::setText(BaseString* text) { setRetained(text_, text); }

void BaseDrawString::setFillColor(BaseColor* color)
{
    setRetained(fillStyle_, BaseStyle::styleWithColor(color, 0, 0));
}

void BaseDrawString::setStrokeColor(BaseColor* color, double width)
{
    setRetained(strokeStyle_, BaseStyle::styleWithColor(color, static_cast<float>(width), 0));
}

BaseSize BaseDrawString::size() const
{
    if (!text_ || !font_)
        return {0, 0};
    double width = 0, lineHeight = 0;
    int lines = 0;
    std::string_view rest = text_->view();
    // Runs at least once, so empty text counts as one line, and "a\n" counts as two, the second
    // empty.
    for (;;) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        // One pool per line keeps temporaries from piling up over a long text; it drains after the
        // inner block has given up the lock.
        BaseAutoreleasePool pool;
        {
            const std::lock_guard lock(textMutex);
            const CGSize measured = textLineSize(line, font_->uiFont());
            width = std::max(width, measured.width);
            lineHeight = std::max(lineHeight, measured.height);
        }
        ++lines;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    // Line heights of 10 and 12 give 24, not 22, because every line counts as the tallest.
    return {width, lineHeight * lines};
}

void BaseDrawString::drawInContext(CGContextRef context, double x, double y, double width, double height,
                                   std::optional<uint32_t> flipHeight) const
{
    if (!context)
        return;
    CGContextSaveGState(context);
    // The text matrix is not part of the saved graphics state, so it is kept and put back by hand.
    const CGAffineTransform textMatrix = CGContextGetTextMatrix(context);
    if (flipHeight) {
        // The translation must come before the scale: together they map y to H - y.
        CGContextTranslateCTM(context, 0, *flipHeight);
        CGContextScaleCTM(context, 1, -1);
        // With H = 100, y = 10 and height 20 the new y is 70; the flip maps 70 to 90 back onto 30
        // to 10, the rectangle asked for.
        y = *flipHeight - y - height;
    }
    draw(context, x, y, width, height);
    CGContextSetTextMatrix(context, textMatrix);
    CGContextRestoreGState(context);
}

void BaseDrawString::drawInImage(BaseImage* image, double x, double y, double width, double height) const
{
    if (image)
        drawInContext(image->context(), x, y, width, height, image->height());
}

void BaseDrawString::draw(CGContextRef context, double x, double y, double width, double height) const
{
    float fill[4], stroke[4];
    const float strokeWidth = strokeStyle_ ? strokeStyle_->lineWidth() : 0;
    BaseAutoreleasePool pool;
    // The mutex is recursive, so a thread that already holds textDrawingMutex can draw without
    // blocking itself. Declared after the pool, the lock is released before the pool drains.
    const std::lock_guard lock(textMutex);
    componentsOf(fillStyle_, "Invalid fill color in style", fill);
    componentsOf(strokeStyle_, "Invalid stroke color in style", stroke);
    CTFontRef font = font_ ? font_->uiFont() : nullptr;
    CGContextSetRGBFillColor(context, fill[0], fill[1], fill[2], fill[3]);
    CGContextSetRGBStrokeColor(context, stroke[0], stroke[1], stroke[2], stroke[3]);
    CGContextSetLineWidth(context, strokeWidth);
    // A width of 0 leaves the stroke out altogether.
    CGContextSetTextDrawingMode(context, strokeWidth > 0 ? kCGTextFillStroke : kCGTextFill);
    // Without text or font only the context settings above are made.
    if (text_ && font)
        drawTextInRect(context, text_->view(), font, CGRectMake(x, y, width, height), kTextLineBreakClip,
                       kTextAlignmentLeft);
}
