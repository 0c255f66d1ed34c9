#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

#include <vector>

typedef struct _cairo cairo_t;

// A path of move, line, cubic curve and close elements in the coordinates it
// was built in. Arcs and ellipses become cubic curves when added.
class CGPath : public NSObject {
public:
    enum class Kind { move, line, curve, close };
    struct Element {
        Kind kind;
        CGPoint points[3];
    };

    const std::vector<Element>& elements() const { return elements_; }
    bool hasCurrentPoint() const { return hasCurrentPoint_; }
    CGPoint currentPoint() const { return current_; }

    void moveTo(CGPoint point);
    void lineTo(CGPoint point);
    void curveTo(CGPoint control1, CGPoint control2, CGPoint end);
    void close();
    // Angles in radians from +x towards +y; `clockwise` turns towards smaller
    // angles. Lines from the current point to the start, or moves there.
    void arc(CGPoint centre, CGFloat radius, CGFloat start, CGFloat end, bool clockwise,
             const CGAffineTransform& transform);
    void append(const CGPath& other, const CGAffineTransform& transform);
    // Adds the path to a Cairo context's current path.
    void replay(cairo_t* cairo) const;

private:
    std::vector<Element> elements_;
    CGPoint start_{0, 0};
    CGPoint current_{0, 0};
    bool hasCurrentPoint_ = false;
};

using CGPathRef = const CGPath*;
using CGMutablePathRef = CGPath*;

// Creation gives the caller one reference; the release gives it back.
CGMutablePathRef CGPathCreateMutable();
CGPathRef CGPathRetain(CGPathRef path);
void CGPathRelease(CGPathRef path);

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise);
void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* m, CGPathRef other);
void CGPathCloseSubpath(CGMutablePathRef path);
bool CGPathIsEmpty(CGPathRef path);
CGPoint CGPathGetCurrentPoint(CGPathRef path);
// The bounds of the drawn outline, control points left out; CGRectZero when empty.
CGRect CGPathGetPathBoundingBox(CGPathRef path);
// Non-zero winding unless `eoFill`.
bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* m, CGPoint point, bool eoFill);
