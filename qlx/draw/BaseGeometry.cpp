/*
 * Tests rectangles, segments and polygons for containment and intersection, using nothing but the
 * arguments. Comparisons are exact, with no tolerance. The segment-rectangle test is built from
 * the segment and point tests.
 */
#include "qlx/draw/BaseGeometry.h"

bool rectContainsPoint(const BaseRect& rect, const BasePoint& point)
{
    return point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y && point.y <= rect.y + rect.height;
}

bool rectContainsRect(const BaseRect& outer, const BaseRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool rectIntersectsRect(const BaseRect& a, const BaseRect& b)
{
    return !(b.x >= a.x + a.width || a.x >= b.x + b.width || b.y >= a.y + a.height || a.y >= b.y + b.height);
}

bool pointsEqual(const BasePoint& a, const BasePoint& b) { return a.x == b.x && a.y == b.y; }

BaseRect rectInset(const BaseRect& rect, double dx, double dy)
{
    // Nothing is clamped: a width of 10 inset by 6 becomes -2.
    return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

bool segmentsIntersect(const BaseSegment& s, const BaseSegment& t)
{
    const double dx1 = s.x2 - s.x1, dy1 = s.y2 - s.y1;
    const double dx2 = t.x2 - t.x1, dy2 = t.y2 - t.y1;
    const double denominator = dy2 * dx1 - dy1 * dx2;
    // Zero for parallel directions, and also when either segment is a single point.
    if (denominator == 0)
        return false;
    // u and v are the positions of the crossing along s and t, from 0 at the first end to 1 at the
    // second.
    const double u = ((s.y1 - t.y1) * dx2 - (s.x1 - t.x1) * dy2) / denominator;
    const double v = ((s.y1 - t.y1) * dx1 - (s.x1 - t.x1) * dy1) / denominator;
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

bool segmentIntersectsRect(const BaseSegment& segment, const BaseRect& rect)
{
    const double left = rect.x, right = rect.x + rect.width, bottom = rect.y, top = rect.y + rect.height;
    const BaseSegment edges[] = {
        {left, bottom, right, bottom},
        {right, bottom, right, top},
        {right, top, left, top},
        {left, top, left, bottom},
    };
    for (const BaseSegment& edge : edges)
        if (segmentsIntersect(segment, edge))
            return true;
    // Reached when no edge is crossed. It finds segments wholly inside, and those lying along an
    // edge, which count as collinear above.
    return rectContainsPoint(rect, {segment.x1, segment.y1}) && rectContainsPoint(rect, {segment.x2, segment.y2});
}

bool pointInPolygon(const double* points, int count, double x, double y)
{
    bool inside = false;
    if (count < 1 || !points)
        return false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const double xi = points[2 * i], yi = points[2 * i + 1];
        const double xj = points[2 * j], yj = points[2 * j + 1];
        // The half-open y range counts a corner shared by two edges once and skips horizontal
        // edges, so yj - yi is never zero here.
        if (((y >= yi && y < yj) || (y >= yj && y < yi)) && x < xi + (xj - xi) * (y - yi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}
