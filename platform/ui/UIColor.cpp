/*
 * Makes immutable colours, plain or patterned, and sets them as the fill or stroke paint of a
 * graphics context. The factories end in one private constructor, and the setters end in paint,
 * which passes on RGB components for a plain colour or builds a CGPattern for a picture. That
 * pattern carries a counted reference to the colour, which comes back through drawPatternCell when
 * a cell is drawn and through releasePatternInfo when the pattern dies.
 */
#include "platform/ui/UIColor.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGPattern.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"

// Out-of-range components are pulled in, so 1.5 is stored as 1 and -0.2 as 0. The fields are
// const, so isEqual and hash work on these clamped values for the object's whole life.
UIColor::UIColor(double red, double green, double blue, double alpha, Ref<UIImage> pattern)
    : red_(std::clamp(red, 0.0, 1.0)), green_(std::clamp(green, 0.0, 1.0)), blue_(std::clamp(blue, 0.0, 1.0)),
      alpha_(std::clamp(alpha, 0.0, 1.0)), pattern_(std::move(pattern))
{
}

UIColor::~UIColor() = default;

Ref<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return Ref<UIColor>(new UIColor(red, green, blue, alpha));
}

Ref<UIColor> UIColor::colorWithPatternImage(Ref<UIImage> image)
{
    // makePattern and drawPatternCell use the CGImage without checking it, so a picture that has
    // none is turned away here.
    if (!image || !image->CGImage())
        return {};
    return Ref<UIColor>(new UIColor(0, 0, 0, 1, std::move(image)));
}

Ref<UIColor> UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }
Ref<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
Ref<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
Ref<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
// The 2.0 keeps the division in floating point; 2 / 3 would be integer 0 and give black.
Ref<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
Ref<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
Ref<UIColor> UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
Ref<UIColor> UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
Ref<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }

Ref<UIColor> UIColor::colorWithAlphaComponent(double alpha) const
{
    // The new alpha replaces the old one and does not multiply it: 0.5 applied twice is still 0.5.
    // A plain colour hands on its null pattern_ and so stays plain.
    return Ref<UIColor>(new UIColor(red_, green_, blue_, alpha, pattern_));
}

bool UIColor::isEqual(const NSObject* other) const
{
    // The cast gives null both for a null argument and for an object of another class, so either
    // compares unequal.
    const auto* color = dynamic_cast<const UIColor*>(other);
    return color && color->red_ == red_ && color->green_ == green_ && color->blue_ == blue_ &&
           color->alpha_ == alpha_ && color->pattern_ == pattern_;
}

std::size_t UIColor::hash() const
{
    // Covers the same fields as isEqual, so equal colours hash alike. Without the shifts the equal
    // red and green of a grey would cancel out in the XOR.
    std::hash<double> h;
    return h(red_) ^ (h(green_) << 1) ^ (h(blue_) << 2) ^ (h(alpha_) << 3) ^ std::hash<const void*>()(pattern_.get());
}

std::string UIColor::description() const
{
    // snprintf cuts the text to 159 characters and a terminator, so a long picture name shortens
    // the description instead of overrunning the buffer.
    char text[160];
    if (pattern_)
        std::snprintf(text, sizeof text, "UIColor(pattern \"%s\" %g x %g, %g)", pattern_->name().c_str(),
                      pattern_->size().width, pattern_->size().height, alpha_);
    else
        std::snprintf(text, sizeof text, "UIColor(%g, %g, %g, %g)", red_, green_, blue_, alpha_);
    return text;
}

void UIColor::setFill() const { setFillInContext(UIGraphicsGetCurrentContext()); }
void UIColor::setStroke() const { setStrokeInContext(UIGraphicsGetCurrentContext()); }

void UIColor::set() const
{
    setFill();
    setStroke();
}

void UIColor::setFillInContext(CGContextRef context) const { paint(context, true); }
void UIColor::setStrokeInContext(CGContextRef context) const { paint(context, false); }

void UIColor::paint(CGContextRef context, bool fill) const
{
    // With no current context the setters do nothing.
    if (!context)
        return;
    if (!pattern_) {
        if (fill)
            CGContextSetRGBFillColor(context, red_, green_, blue_, alpha_);
        else
            CGContextSetRGBStrokeColor(context, red_, green_, blue_, alpha_);
        return;
    }
    CGPatternRef pattern = makePattern(context);
    // A null base space suits a coloured pattern, whose cell brings its own colours, so the
    // component array below has just one entry, the alpha. The space must be set before the
    // pattern, which is read against it.
    CGColorSpaceRef space = CGColorSpaceCreatePattern(nullptr);
    if (fill) {
        CGContextSetFillColorSpace(context, space);
        CGContextSetFillPattern(context, pattern, &alpha_);
    } else {
        CGContextSetStrokeColorSpace(context, space);
        CGContextSetStrokePattern(context, pattern, &alpha_);
    }
    // The context keeps its own references to what was set, so the two from the create calls are
    // dropped here.
    CGColorSpaceRelease(space);
    CGPatternRelease(pattern);
}

// The cell is the picture's pixels, y up; the pattern's matrix turns it into
// points (the picture's scale) and upright in the y-down user space of the
// context, and so into the base space the context's patterns live in.
CGPatternRef UIColor::makePattern(CGContextRef context) const
{
    CGImageRef image = pattern_->CGImage();
    const CGFloat width = static_cast<CGFloat>(CGImageGetWidth(image));
    const CGFloat height = static_cast<CGFloat>(CGImageGetHeight(image));
    // A scale of zero or less counts as 1, which keeps the divisions below finite.
    const double scale = pattern_->scale() > 0 ? pattern_->scale() : 1;
    // The scaling applies first, then the context's CTM. A 40 × 24 pixel picture at scale 2
    // becomes 20 × 12 points, and the flip puts its top row (cell y 24) at user y -12. Repeated
    // every 12 points, a top row also falls on y 0, so the pattern starts at the origin.
    const CGAffineTransform matrix =
        CGAffineTransformConcat(CGAffineTransformMakeScale(1 / scale, -1 / scale), CGContextGetCTM(context));
    // The pattern may outlive this colour in the context's saved states.
    retain();
    // releasePatternInfo runs when the pattern is destroyed and balances the retain above;
    // removing either one leaks the colour or frees it too early.
    static const CGPatternCallbacks callbacks = {0, drawPatternCell, releasePatternInfo};
    // Steps equal to the cell's size lay the tiles edge to edge. The true marks a coloured pattern
    // and must agree with the null-based colour space that paint sets.
    return CGPatternCreate(const_cast<UIColor*>(this), CGRectMake(0, 0, width, height), matrix, width, height,
                           kCGPatternTilingConstantSpacing, true, &callbacks);
}

void UIColor::drawPatternCell(void* info, CGContext* cell)
{
    const auto* color = static_cast<const UIColor*>(info);
    CGImageRef image = color->pattern_->CGImage();
    const CGRect whole = CGRectMake(0, 0, CGImageGetWidth(image), CGImageGetHeight(image));
    CGContextDrawImage(cell, whole, image);
    // The picture has to be drawn before this step, since destination-in keeps what is already
    // there, multiplied by the source's alpha. The black therefore never shows, and at alpha 1 the
    // fill would change nothing.
    if (color->alpha_ < 1) {
        // Keeps the picture where it is, every channel scaled by the alpha.
        CGContextSetBlendMode(cell, kCGBlendModeDestinationIn);
        CGContextSetRGBFillColor(cell, 0, 0, 0, color->alpha_);
        CGContextFillRect(cell, whole);
    }
}

void UIColor::releasePatternInfo(void* info) { static_cast<const UIColor*>(info)->release(); }
