#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGGeometry.h"

#include <cstddef>
#include <vector>

typedef struct _cairo_pattern cairo_pattern_t;

struct CGFunctionCallbacks {
    unsigned int version;
    void (*evaluate)(void* info, const CGFloat* in, CGFloat* out);
    void (*releaseInfo)(void* info);
};

// A function of one input over its domain, answering its range's outputs.
class CGFunction : public NSObject {
public:
    CGFunction(void* info, CGFloat domainStart, CGFloat domainEnd, std::size_t rangeDimension,
               const CGFunctionCallbacks& callbacks)
        : info_(info), domainStart_(domainStart), domainEnd_(domainEnd), rangeDimension_(rangeDimension),
          callbacks_(callbacks)
    {
    }
    ~CGFunction() override;
    // The outputs at the fraction t (0 to 1) of the domain, at least four.
    std::vector<CGFloat> evaluate(CGFloat t) const;
    std::size_t rangeDimension() const { return rangeDimension_; }

private:
    void* info_;
    CGFloat domainStart_, domainEnd_;
    std::size_t rangeDimension_;
    CGFunctionCallbacks callbacks_;
};

using CGFunctionRef = CGFunction*;

// One input only; null for any other domain or for fewer than three outputs.
CGFunctionRef CGFunctionCreate(void* info, std::size_t domainDimension, const CGFloat* domain,
                               std::size_t rangeDimension, const CGFloat* range, const CGFunctionCallbacks* callbacks);
CGFunctionRef CGFunctionRetain(CGFunctionRef function);
void CGFunctionRelease(CGFunctionRef function);

// An axial shading in device RGB: colours along the axis from the function's
// outputs (red, green, blue and, when given, alpha, not premultiplied).
class CGShading : public NSObject {
public:
    CGShading(CGPoint start, CGPoint end, CGFunctionRef function, bool extended);
    ~CGShading() override;
    // A Cairo linear gradient in user space; the caller destroys it.
    cairo_pattern_t* makeSource() const;

private:
    CGPoint start_, end_;
    CGFunctionRef function_;
    bool extended_;
};

using CGShadingRef = CGShading*;

// Both ends extended or neither; null for one alone.
CGShadingRef CGShadingCreateAxial(CGColorSpaceRef space, CGPoint start, CGPoint end, CGFunctionRef function,
                                  bool extendStart, bool extendEnd);
CGShadingRef CGShadingRetain(CGShadingRef shading);
void CGShadingRelease(CGShadingRef shading);
