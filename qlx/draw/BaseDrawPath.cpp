/*
 * Collects lines, arcs and whole shapes in one mutable platform path, which the object creates and
 * releases, and paints that path with a style. The shape methods append to whatever the path
 * already holds. Painting or clipping uses up the context's current path, so the stored path is
 * added again before each such step. A fill with a gradient turns the path into a clip and draws
 * an axial shading through it, whose colours come from evaluateGradient.
 */
#include "qlx/draw/BaseDrawPath.h"

#include <numbers>

#include "platform/diagnostics/Diagnostics.h"

namespace {

// Rounds to single precision, the same precision the float overloads work in.
CGFloat toFloat(double value) { return static_cast<float>(value); }

// Linear RGBA between the gradient's two colours, not premultiplied.
void evaluateGradient(void* info, const CGFloat* in, CGFloat* out)
{
    const auto* gradient = static_cast<const BaseGradientColor*>(info);
    float start[4] = {0, 0, 0, 0}, end[4] = {0, 0, 0, 0};
    // A missing colour stays at four zeros, so halfway from opaque red to no end colour gives 0.5,
    // 0, 0, 0.5.
    if (gradient->startColor())
        gradient->startColor()->getComponents(&start[0], &start[1], &start[2], &start[3]);
    if (gradient->endColor())
        gradient->endColor()->getComponents(&end[0], &end[1], &end[2], &end[3]);
    const CGFloat t = in[0];
    for (int i = 0; i < 4; ++i)
        out[i] = start[i] * (1 - t) + end[i] * t;
}

// Expects the area to fill as the context's current path, which becomes the clip.
void fillWithGradient(CGContextRef context, const BaseGradientColor* gradient)
{
    BasePoint start, end;
    gradient->axisPoints(&start, &end);
    const CGFloat domain[] = {0, 1};
    const CGFloat range[] = {0, 1, 0, 1, 0, 1, 0, 1};
    const CGFunctionCallbacks callbacks = {0, evaluateGradient, nullptr};
    // The gradient is passed as a bare pointer with no release callback, so it must outlive the
    // shading. It does, since the shading is drawn and released before this function returns.
    CGFunctionRef function =
        CGFunctionCreate(const_cast<BaseGradientColor*>(gradient), 1, domain, 4, range, &callbacks);
    if (!function) {
        Diagnostics::report(Diagnostics::Level::info, "qlx.draw", "Can't create shading function ...");
        return;
    }
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The two false flags stop the colours from extending past the axis ends; what lies beyond
    // stays unpainted.
    CGShadingRef shading = CGShadingCreateAxial(space, CGPointMake(start.x, start.y), CGPointMake(end.x, end.y),
                                                function, false, false);
    // The shading holds what it needs of both objects, and releasing them before the null check
    // covers the early return too.
    CGFunctionRelease(function);
    CGColorSpaceRelease(space);
    if (!shading)
        return;
    // Saving the state first lets the restore remove the clip again.
    CGContextSaveGState(context);
    CGContextClip(context);
    CGContextDrawShading(context, shading);
    CGShadingRelease(shading);
    CGContextRestoreGState(context);
}

} // namespace

BaseDrawPath::BaseDrawPath() : path_(CGPathCreateMutable()) {}

BaseDrawPath::~BaseDrawPath() { CGPathRelease(path_); }

void BaseDrawPath::moveTo(float x, float y) { CGPathMoveToPoint(path_, nullptr, x, y); }
void BaseDrawPath::lineTo(float x, float y) { CGPathAddLineToPoint(path_, nullptr, x, y); }
void BaseDrawPath::closePath() { CGPathCloseSubpath(path_); }

void BaseDrawPath::addArc(float x, float y, float startAngle, float endAngle, float radius, int reverse)
{
    // Reduces to 90 - angle: 0 gives 90 degrees, which is +y, and 90 gives 0, which is +x.
    auto radians = [](float angle) { return (360.0 - (angle + 270.0)) * std::numbers::pi / 180.0; };
    // The conversion reverses the direction of growth, so a growing input angle needs the
    // clockwise flag. From 0 to 90 with reverse 0 the arc runs from 90 down to 0 degrees, a
    // quarter turn.
    CGPathAddArc(path_, nullptr, x, y, radius, toFloat(radians(startAngle)), toFloat(radians(endAngle)), reverse == 0);
}

void BaseDrawPath::addEllipseInRect(const BaseRect& rect)
{
    CGPathAddEllipseInRect(path_, nullptr,
                           CGRectMake(toFloat(rect.x), toFloat(rect.y), toFloat(rect.width), toFloat(rect.height)));
}

void BaseDrawPath::addCircle(double x, double y, float radius)
{
    // Centre 50, 50 with radius 10 gives the rectangle 40, 40, 20, 20.
    addEllipseInRect({x - radius, y - radius, 2.0 * radius, 2.0 * radius});
}

void BaseDrawPath::addRect(const BaseRect& rect)
{
    moveTo(rect.x, rect.y);
    lineTo(rect.x + rect.width, rect.y);
    lineTo(rect.x + rect.width, rect.y + rect.height);
    lineTo(rect.x, rect.y + rect.height);
    lineTo(rect.x, rect.y);
    closePath();
}

void BaseDrawPath::addRoundedRect(const BaseRect& rect, double radius)
{
    // The corners of the inset rectangle are the centres of the four arcs. For {0, 0, 20, 20} and
    // radius 5 they lie at 5 and 15, and the outline starts at (5, 0).
    const BaseRect inner = rectInset(rect, radius, radius);
    const CGFloat r = toFloat(radius);
    const double pi = std::numbers::pi;
    auto arc = [&](double cx, double cy, double from, double to) {
        CGPathAddArc(path_, nullptr, toFloat(cx), toFloat(cy), r, from, to, false);
    };
    moveTo(inner.x, rect.y);
    lineTo(inner.x + inner.width, rect.y);
    arc(inner.x + inner.width, inner.y, -pi / 2, 0);
    lineTo(rect.x + rect.width, inner.y + inner.height);
    arc(inner.x + inner.width, inner.y + inner.height, 0, pi / 2);
    lineTo(inner.x, rect.y + rect.height);
    // With the flag false angles grow, so the end -pi is reached as +pi and the arc is a quarter
    // turn, not three quarters.
    arc(inner.x, inner.y + inner.height, pi / 2, -pi);
    lineTo(rect.x, inner.y);
    arc(inner.x, inner.y, -pi, -pi / 2);
    closePath();
}

void BaseDrawPath::stroke(CGContextRef context, const BaseStyle* style) const
{
    if (!style) {
        CGContextAddPath(context, path_);
        CGContextStrokePath(context);
        return;
    }
    CGContextSaveGState(context);
    style->applyToContext(context, false);
    // The clip hides the outer half of the line: of a width of 4, only the 2 units inside the path
    // show. Clipping empties the current path, hence the second CGContextAddPath below.
    if (style->clipInside()) {
        CGContextAddPath(context, path_);
        CGContextClip(context);
    }
    const bool antialias = !style->noAntialias();
    CGContextSetAllowsAntialiasing(context, antialias);
    CGContextSetInterpolationQuality(context, antialias ? kCGInterpolationMedium : kCGInterpolationLow);
    CGContextAddPath(context, path_);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

void BaseDrawPath::fill(CGContextRef context, const BaseStyle* style) const
{
    const BaseGradientColor* gradient = nullptr;
    if (style) {
        // The flag is true for filling and false for stroking.
        style->applyToContext(context, true);
        gradient = style->gradient();
    }
    CGContextAddPath(context, path_);
    if (!gradient) {
        CGContextFillPath(context);
        return;
    }
    // Relies on the path added just above, which has not been painted yet.
    fillWithGradient(context, gradient);
}

BaseRect BaseDrawPath::boundingBox() const
{
    const CGRect box = CGPathGetPathBoundingBox(path_);
    return {box.origin.x, box.origin.y, box.size.width, box.size.height};
}

bool BaseDrawPath::containsPoint(double x, double y) const
{
    // False selects the winding rule, the one CGContextFillPath uses, so a hit agrees with the
    // filled area.
    return CGPathContainsPoint(path_, nullptr, CGPointMake(x, y), false);
}
