#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

#include <cstddef>

class CGContext;
typedef struct _cairo_pattern cairo_pattern_t;

enum CGPatternTiling {
    kCGPatternTilingNoDistortion = 0,
    kCGPatternTilingConstantSpacingMinimalDistortion = 1,
    kCGPatternTilingConstantSpacing = 2,
};

struct CGPatternCallbacks {
    unsigned int version;
    void (*drawPattern)(void* info, CGContext* context);
    void (*releaseInfo)(void* info);
};

// A coloured pattern: a cell drawn by a callback, repeated every step. Its
// space is the base space of the context it paints, not the CTM at use.
class CGPattern : public NSObject {
public:
    CGPattern(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep,
              const CGPatternCallbacks& callbacks)
        : info_(info), bounds_(bounds), matrix_(matrix), xStep_(xStep), yStep_(yStep), callbacks_(callbacks)
    {
    }
    ~CGPattern() override;

    // A repeating Cairo source of the cell, in the cell's own space with y up;
    // null when the cell is empty. The caller destroys it.
    cairo_pattern_t* makeSource() const;
    const CGAffineTransform& matrix() const { return matrix_; }

private:
    void* info_;
    CGRect bounds_;
    CGAffineTransform matrix_;
    CGFloat xStep_, yStep_;
    CGPatternCallbacks callbacks_;
};

using CGPatternRef = CGPattern*;

CGPatternRef CGPatternCreate(void* info, CGRect bounds, CGAffineTransform matrix, CGFloat xStep, CGFloat yStep,
                             CGPatternTiling tiling, bool isColored, const CGPatternCallbacks* callbacks);
CGPatternRef CGPatternRetain(CGPatternRef pattern);
void CGPatternRelease(CGPatternRef pattern);
