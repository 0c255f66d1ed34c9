/*
 * Paints an axial gradient by letting the graphics library ask for the colour at each position.
 * drawInContext() wraps the layer in a shading function, whose callback passes every position on
 * to colorAt(), which blends the two nearest stops. The base class then draws over the result.
 */
#include "platform/ui/CAGradientLayer.h"

#include <algorithm>

#include "platform/graphics/CGShading.h"
#include "platform/ui/UIImage.h"

namespace {

void evaluate(void* info, const CGFloat* in, CGFloat* out)
{
    static_cast<const CAGradientLayer*>(info)->colorAt(in[0], out);
}

}  // namespace

Ref<CAGradientLayer> CAGradientLayer::layer() { return Ref<CAGradientLayer>(new CAGradientLayer); }

void CAGradientLayer::setColors(std::vector<Ref<UIColor>> colors)
{
    // Nulls go first because colorAt() dereferences each colour; the locations are matched against
    // the count that remains.
    std::erase(colors, nullptr);
    colors_ = std::move(colors);
    setNeedsDisplay();
}

void CAGradientLayer::setLocations(std::vector<double> locations)
{
    locations_ = std::move(locations);
    setNeedsDisplay();
}

// Needs at least one colour, which drawInContext() checks before it draws.
void CAGradientLayer::colorAt(double t, CGFloat rgba[4]) const
{
    const std::size_t count = colors_.size();
    auto stop = [&](std::size_t i) {
        if (locations_.size() == count)
            return locations_[i];
        // Three colours fall at 0, 0.5 and 1; a single one sits at 0.
        return count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    };
    std::size_t upper = 0;
    while (upper < count && stop(upper) < t)
        ++upper;
    // With stops 0, 0.5 and 1, t = 0.75 gives lower 1, upper 2 and f = 0.5. Before the first stop
    // or past the last, both indexes meet, the span is 0 and that end's colour is used unblended.
    const std::size_t lower = upper == 0 ? 0 : upper - 1;
    upper = std::min(upper, count - 1);
    const double span = stop(upper) - stop(lower);
    const double f = span > 0 ? std::clamp((t - stop(lower)) / span, 0.0, 1.0) : 0.0;
    const UIColor* a = colors_[lower].get();
    const UIColor* b = colors_[upper].get();
    rgba[0] = a->red() + (b->red() - a->red()) * f;
    rgba[1] = a->green() + (b->green() - a->green()) * f;
    rgba[2] = a->blue() + (b->blue() - a->blue()) * f;
    rgba[3] = a->alpha() + (b->alpha() - a->alpha()) * f;
}

void CAGradientLayer::drawInContext(CGContextRef context)
{
    if (!colors_.empty()) {
        const CGRect b = bounds();
        const CGPoint start{b.origin.x + startPoint_.x * b.size.width, b.origin.y + startPoint_.y * b.size.height};
        const CGPoint end{b.origin.x + endPoint_.x * b.size.width, b.origin.y + endPoint_.y * b.size.height};
        const CGFunctionCallbacks callbacks = {0, evaluate, nullptr};
        // The function keeps a bare pointer to this layer, so it is released before the call
        // returns.
        CGFunctionRef function = CGFunctionCreate(this, 1, nullptr, 4, nullptr, &callbacks);
        CGShadingRef shading = CGShadingCreateAxial(nullptr, start, end, function, true, true);
        CGContextDrawShading(context, shading);
        CGShadingRelease(shading);
        CGFunctionRelease(function);
    }
    // Comes last so that the delegate paints on top of the gradient; it also clears the
    // needsDisplay marks.
    CALayer::drawInContext(context);
}
