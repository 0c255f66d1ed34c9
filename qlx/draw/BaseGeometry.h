#pragma once

#include "qlx/core/BasePoint.h"

// Plain geometry records and tests of the drawing code; coordinates are doubles.
struct BaseRect {
    double x;
    double y;
    double width;
    double height;
};

struct BaseSegment {
    double x1;
    double y1;
    double x2;
    double y2;
};

// Edges count as inside.
bool rectContainsPoint(const BaseRect& rect, const BasePoint& point);
bool rectContainsRect(const BaseRect& outer, const BaseRect& inner);
// Rectangles that only touch along an edge do not intersect.
bool rectIntersectsRect(const BaseRect& a, const BaseRect& b);
bool pointsEqual(const BasePoint& a, const BasePoint& b);
BaseRect rectInset(const BaseRect& rect, double dx, double dy);
// Parallel and collinear segments never intersect; shared end points do.
bool segmentsIntersect(const BaseSegment& s, const BaseSegment& t);
bool segmentIntersectsRect(const BaseSegment& segment, const BaseRect& rect);
// Even-odd rule over `count` (x, y) pairs, the polygon closed implicitly.
bool pointInPolygon(const double* points, int count, double x, double y);
