// BasePolygon: an ordered list of (x, y) points, x the longitude and y the
// latitude in degrees, with intersection and union through Clipper, an
// even-odd point test, a bounding box and text forms. Open or closed as its
// points say: nothing joins the last point to the first unless `close`
// repeated the first.
//
// The points form one outline, or several one after the other where a
// union gave separate areas or holes (a route corridor of legs that do not
// touch, a ring): the even-odd rule runs over all of them, so an outline
// inside another is a hole.
#pragma once

#include <vector>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseBuffer;
class BaseString;

struct BasePolygonBox {
    double x, y, width, height;
};

class BasePolygon : public BaseObject {
public:
    static constexpr int kPointSize = 16;

    BasePolygon();
    ~BasePolygon() override;

    BasePolygon(const BasePolygon&) = delete;

    const char* className() const override;
    // An array of [x, y] arrays, in the format of the word.
    BaseString* toString(uint32_t formatWord) const override;

    void addPoint(double x, double y);
    // A point stored as two doubles, x then y.
    void appendPoint(const void* point);
    int pointCount() const;
    double xAt(int index) const;
    double yAt(int index) const;
    // A copy of the point buffer, owned by the current pool.
    BaseBuffer* copyPointsData() const;
    // Points added from now on form a new outline (nothing changes while
    // the polygon has no points).
    void startOutline();
    // 0 without points.
    int outlineCount() const;
    // The index of the outline's first point, and its number of points.
    int outlineStart(int outline) const;
    int outlinePointCount(int outline) const;
    // Repeats the first point of the last outline at its end when it has at
    // least two points and its last differs from its first.
    void close();
    // Even-odd test; lower and left edges of a square are inside, upper and
    // right ones outside.
    bool containsPoint(double x, double y) const;
    // (minX, minY, maxX - minX, maxY - minY); without points the largest
    // double as origin and a negative size.
    BasePolygonBox boundingBox() const;
    // "%f %f" per point, one blank between all numbers (the outlines' points
    // one after the other, as in toString).
    BaseString* coordinatesText() const;

    // Outlines of a ∩ b as new pool-owned polygons, empty when either is null
    // or they do not overlap. Coordinates keep five decimals.
    static BaseArray* intersection(const BasePolygon* a, const BasePolygon* b);
    static bool intersects(const BasePolygon* a, const BasePolygon* b);
    // a ∪ b with every outline and hole of it, in Clipper's order; null when
    // the union is empty.
    static BasePolygon* unionWith(const BasePolygon* a, const BasePolygon* b);
    // The first polygon merged with each following one; null for none.
    static BasePolygon* unionOfPolygons(const BaseArray* polygons);
    // An outline kept as Base64 text of a masked blob: with raw the payload
    // is the point pairs themselves (a trailing part of a point is ignored),
    // otherwise it is drawing records whose line-to and move-to points are
    // kept. Null when the text is not a masked blob.
    static BasePolygon* fromZonePolygonBlob(const BaseString* text, bool raw);

private:
    const double* points() const;
    BaseBuffer* points_;
    // The first point of every outline after the first.
    std::vector<int> outlineStarts_;
    // startOutline was called: the next point begins an outline.
    bool outlineBreak_ = false;
};
