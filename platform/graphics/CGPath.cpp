#include "platform/graphics/CGPath.h"

#include "platform/graphics/CGObject.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

CGPoint apply(const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    return m ? CGPointApplyAffineTransform({x, y}, *m) : CGPoint{x, y};
}

// A scratch context on a 1 × 1 surface: Cairo answers containment and
// extents for any path without drawing it.
struct ScratchCairo {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cairo = cairo_create(surface);
    ~ScratchCairo()
    {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
};

cairo_t* scratchWithPath(const CGPath& path)
{
    thread_local ScratchCairo scratch;
    cairo_new_path(scratch.cairo);
    path.replay(scratch.cairo);
    return scratch.cairo;
}

} // namespace

void CGPath::moveTo(CGPoint point)
{
    elements_.push_back({Kind::move, {point}});
    start_ = current_ = point;
    hasCurrentPoint_ = true;
}

void CGPath::lineTo(CGPoint point)
{
    if (!hasCurrentPoint_)
        return moveTo(point);
    elements_.push_back({Kind::line, {point}});
    current_ = point;
}

void CGPath::curveTo(CGPoint control1, CGPoint control2, CGPoint end)
{
    if (!hasCurrentPoint_)
        moveTo(control1);
    elements_.push_back({Kind::curve, {control1, control2, end}});
    current_ = end;
}

void CGPath::close()
{
    if (!hasCurrentPoint_)
        return;
    elements_.push_back({Kind::close, {}});
    current_ = start_;
}

void CGPath::arc(CGPoint centre, CGFloat radius, CGFloat start, CGFloat end, bool clockwise,
                 const CGAffineTransform& t)
{
    // An arc whose numbers are not finite adds nothing: its piece count would
    // come from a sweep that is no number.
    if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(radius))
        return;
    // The sweep follows the direction; a full turn at most, as the platform does.
    const CGFloat turn = 2 * std::numbers::pi;
    CGFloat sweep = end - start;
    if (clockwise) {
        if (sweep > 0)
            sweep = std::fmod(sweep, turn) - turn;
        sweep = std::max(sweep, -turn);
    } else {
        if (sweep < 0)
            sweep = std::fmod(sweep, turn) + turn;
        sweep = std::min(sweep, turn);
    }
    auto at = [&](CGFloat angle, CGFloat r) {
        return CGPointApplyAffineTransform(
            {centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)}, t);
    };
    const CGPoint first = at(start, radius);
    if (hasCurrentPoint_)
        lineTo(first);
    else
        moveTo(first);
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const CGFloat step = sweep / pieces;
    const CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const CGFloat a0 = start + step * i;
        const CGFloat a1 = a0 + step;
        const CGPoint p0{centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)};
        const CGPoint p1{centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)};
        const CGPoint c1{p0.x - k * radius * std::sin(a0), p0.y + k * radius * std::cos(a0)};
        const CGPoint c2{p1.x + k * radius * std::sin(a1), p1.y - k * radius * std::cos(a1)};
        curveTo(CGPointApplyAffineTransform(c1, t), CGPointApplyAffineTransform(c2, t),
                CGPointApplyAffineTransform(p1, t));
    }
}

void CGPath::append(const CGPath& other, const CGAffineTransform& t)
{
    for (const Element& e : other.elements_) {
        switch (e.kind) {
        case Kind::move: moveTo(CGPointApplyAffineTransform(e.points[0], t)); break;
        case Kind::line: lineTo(CGPointApplyAffineTransform(e.points[0], t)); break;
        case Kind::curve:
            curveTo(CGPointApplyAffineTransform(e.points[0], t), CGPointApplyAffineTransform(e.points[1], t),
                    CGPointApplyAffineTransform(e.points[2], t));
            break;
        case Kind::close: close(); break;
        }
    }
}

void CGPath::replay(cairo_t* cairo) const
{
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Kind::move: cairo_move_to(cairo, e.points[0].x, e.points[0].y); break;
        case Kind::line: cairo_line_to(cairo, e.points[0].x, e.points[0].y); break;
        case Kind::curve:
            cairo_curve_to(cairo, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            break;
        case Kind::close: cairo_close_path(cairo); break;
        }
    }
}

CGMutablePathRef CGPathCreateMutable() { return cgCreated(new CGPath); }
CGPathRef CGPathRetain(CGPathRef path) { return cgRetain(path); }
void CGPathRelease(CGPathRef path) { cgRelease(path); }

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    path->moveTo(apply(m, x, y));
}

void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    path->lineTo(apply(m, x, y));
}

void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
                           CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    path->curveTo(apply(m, cp1x, cp1y), apply(m, cp2x, cp2y), apply(m, x, y));
}

void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
                  CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    path->arc({x, y}, radius, startAngle, endAngle, clockwise, m ? *m : CGAffineTransformIdentity);
}

void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    const CGFloat x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    path->moveTo(apply(m, x, y));
    path->lineTo(apply(m, x + w, y));
    path->lineTo(apply(m, x + w, y + h));
    path->lineTo(apply(m, x, y + h));
    path->close();
}

void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    const CGRect r = CGRectStandardize(rect);
    const CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
    // A unit circle scaled into the rectangle, then through the caller's transform.
    CGAffineTransform t = {rx, 0, 0, ry, r.origin.x + rx, r.origin.y + ry};
    if (m)
        t = CGAffineTransformConcat(t, *m);
    CGPath circle;
    circle.arc({0, 0}, 1, 0, 2 * std::numbers::pi, false, t);
    circle.close();
    path->append(circle, CGAffineTransformIdentity);
}

void CGPathAddPath(CGMutablePathRef path, const CGAffineTransform* m, CGPathRef other)
{
    if (other)
        path->append(*other, m ? *m : CGAffineTransformIdentity);
}

void CGPathCloseSubpath(CGMutablePathRef path) { path->close(); }

bool CGPathIsEmpty(CGPathRef path) { return !path || path->elements().empty(); }

CGPoint CGPathGetCurrentPoint(CGPathRef path)
{
    return path && path->hasCurrentPoint() ? path->currentPoint() : CGPoint{0, 0};
}

CGRect CGPathGetPathBoundingBox(CGPathRef path)
{
    if (CGPathIsEmpty(path))
        return CGRectZero;
    double x1, y1, x2, y2;
    cairo_path_extents(scratchWithPath(*path), &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

bool CGPathContainsPoint(CGPathRef path, const CGAffineTransform* m, CGPoint point, bool eoFill)
{
    if (CGPathIsEmpty(path))
        return false;
    if (m)
        point = CGPointApplyAffineTransform(point, CGAffineTransformInvert(*m));
    cairo_t* cairo = scratchWithPath(*path);
    cairo_set_fill_rule(cairo, eoFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    return cairo_in_fill(cairo, point.x, point.y);
}
