#include "platform/graphics/CGShading.h"

#include "platform/graphics/CGObject.h"

#include <cairo.h>

#include <algorithm>

namespace {

// Stops sampled along the axis; Cairo interpolates linearly between them.
constexpr int shadingStops = 32;

} // namespace

CGFunction::~CGFunction()
{
    if (callbacks_.releaseInfo)
        callbacks_.releaseInfo(info_);
}

std::vector<CGFloat> CGFunction::evaluate(CGFloat t) const
{
    std::vector<CGFloat> out(std::max<std::size_t>(rangeDimension_, 4), 0.0);
    out[3] = 1.0;
    const CGFloat in = domainStart_ + (domainEnd_ - domainStart_) * t;
    if (callbacks_.evaluate)
        callbacks_.evaluate(info_, &in, out.data());
    return out;
}

CGFunctionRef CGFunctionCreate(void* info, std::size_t domainDimension, const CGFloat* domain,
                               std::size_t rangeDimension, const CGFloat*, const CGFunctionCallbacks* callbacks)
{
    if (domainDimension != 1 || rangeDimension < 3 || !callbacks || !callbacks->evaluate)
        return nullptr;
    const CGFloat start = domain ? domain[0] : 0.0;
    const CGFloat end = domain ? domain[1] : 1.0;
    return cgCreated(new CGFunction(info, start, end, rangeDimension, *callbacks));
}

CGFunctionRef CGFunctionRetain(CGFunctionRef function) { return cgRetain(function); }
void CGFunctionRelease(CGFunctionRef function) { cgRelease(function); }

CGShading::CGShading(CGPoint start, CGPoint end, CGFunctionRef function, bool extended)
    : start_(start), end_(end), function_(cgRetain(function)), extended_(extended)
{
}

CGShading::~CGShading() { cgRelease(function_); }

cairo_pattern_t* CGShading::makeSource() const
{
    cairo_pattern_t* gradient = cairo_pattern_create_linear(start_.x, start_.y, end_.x, end_.y);
    for (int i = 0; i <= shadingStops; ++i) {
        const CGFloat t = static_cast<CGFloat>(i) / shadingStops;
        const std::vector<CGFloat> c = function_->evaluate(t);
        const CGFloat alpha = function_->rangeDimension() >= 4 ? c[3] : 1.0;
        cairo_pattern_add_color_stop_rgba(gradient, t, c[0], c[1], c[2], alpha);
    }
    cairo_pattern_set_extend(gradient, extended_ ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    return gradient;
}

CGShadingRef CGShadingCreateAxial(CGColorSpaceRef, CGPoint start, CGPoint end, CGFunctionRef function,
                                  bool extendStart, bool extendEnd)
{
    // Cairo extends both ends of a gradient or neither.
    if (!function || extendStart != extendEnd)
        return nullptr;
    return cgCreated(new CGShading(start, end, function, extendStart));
}

CGShadingRef CGShadingRetain(CGShadingRef shading) { return cgRetain(shading); }
void CGShadingRelease(CGShadingRef shading) { cgRelease(shading); }
