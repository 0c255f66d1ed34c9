#include "pelindor/aerodata/BasePolygon.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "pelindor/aerodata/MaskedBlob.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/draw/BaseGeometry.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// Clipper works on integers: five decimals of a degree, about a metre.
constexpr double kClipperScale = 100000.0;

// One path per outline; a polygon without points gives one empty path.
ClipperLib::Paths clipperPaths(const BasePolygon* polygon)
{
    ClipperLib::Paths paths(std::max(polygon->outlineCount(), 1));
    for (int outline = 0; outline < polygon->outlineCount(); ++outline) {
        const int start = polygon->outlineStart(outline);
        for (int i = start; i < start + polygon->outlinePointCount(outline); ++i)
            paths[outline].emplace_back(static_cast<ClipperLib::cInt>(polygon->xAt(i) * kClipperScale),
                                        static_cast<ClipperLib::cInt>(polygon->yAt(i) * kClipperScale));
    }
    return paths;
}

BasePolygon* polygonFromPaths(const ClipperLib::Paths& paths)
{
    auto* polygon = new (0) BasePolygon();
    for (const ClipperLib::Path& path : paths) {
        polygon->startOutline();
        for (const ClipperLib::IntPoint& point : path)
            polygon->addPoint(static_cast<double>(point.X) / kClipperScale,
                              static_cast<double>(point.Y) / kClipperScale);
    }
    return polygon;
}

ClipperLib::Paths clip(const BasePolygon* a, const BasePolygon* b, ClipperLib::ClipType type)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(clipperPaths(a), ClipperLib::ptSubject, true);
    clipper.AddPaths(clipperPaths(b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return solution;
}

void addRecordPoints(BasePolygon* polygon, const BaseBuffer* records)
{
    for (const ZoneDrawingRecord& record : ZoneDrawingRecords::decode(records->bytes(), records->length())) {
        if (record.type == ZoneDrawingRecord::LineTo || record.type == ZoneDrawingRecord::MoveTo)
            polygon->addPoint(record.longitude, record.latitude);
    }
}

} // namespace

BasePolygon::BasePolygon() : points_(new BaseBuffer(0u)) {}

BasePolygon::~BasePolygon() { release(points_); }

const char* BasePolygon::className() const { return "BasePolygon"; }

const double* BasePolygon::points() const { return reinterpret_cast<const double*>(points_->bytes()); }

void BasePolygon::addPoint(double x, double y)
{
    const double point[2] = {x, y};
    appendPoint(point);
}

void BasePolygon::appendPoint(const void* point)
{
    if (outlineBreak_) {
        outlineStarts_.push_back(pointCount());
        outlineBreak_ = false;
    }
    points_->appendBytes(point, kPointSize);
}

int BasePolygon::pointCount() const { return static_cast<int>(points_->length() / kPointSize); }

void BasePolygon::startOutline() { outlineBreak_ = pointCount() > 0; }

int BasePolygon::outlineCount() const
{
    return pointCount() == 0 ? 0 : static_cast<int>(outlineStarts_.size()) + 1;
}

int BasePolygon::outlineStart(int outline) const { return outline == 0 ? 0 : outlineStarts_[outline - 1]; }

int BasePolygon::outlinePointCount(int outline) const
{
    const int end = outline + 1 < outlineCount() ? outlineStart(outline + 1) : pointCount();
    return end - outlineStart(outline);
}

double BasePolygon::xAt(int index) const
{
    double x;
    std::memcpy(&x, points_->bytes() + index * kPointSize, sizeof x);
    return x;
}

double BasePolygon::yAt(int index) const
{
    double y;
    std::memcpy(&y, points_->bytes() + index * kPointSize + sizeof(double), sizeof y);
    return y;
}

BaseBuffer* BasePolygon::copyPointsData() const { return autorelease(points_->copy(0)); }

void BasePolygon::close()
{
    const int last = outlineCount() - 1;
    if (last < 0 || outlinePointCount(last) < 2)
        return;
    const int first = outlineStart(last), end = pointCount() - 1;
    if (xAt(end) != xAt(first) || yAt(end) != yAt(first))
        addPoint(xAt(first), yAt(first));
}

bool BasePolygon::containsPoint(double x, double y) const
{
    // Even-odd over all outlines: each one the point lies in flips the answer.
    bool inside = false;
    for (int outline = 0; outline < outlineCount(); ++outline)
        inside ^= pointInPolygon(points() + 2 * outlineStart(outline), outlinePointCount(outline), x, y);
    return inside;
}

BasePolygonBox BasePolygon::boundingBox() const
{
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (int i = 0; i < pointCount(); ++i) {
        const double x = xAt(i), y = yAt(i);
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

BaseString* BasePolygon::coordinatesText() const
{
    auto* text = new (0) BaseString();
    for (int i = 0; i < pointCount(); ++i)
        text->appendFormat(i ? " %f %f" : "%f %f", xAt(i), yAt(i));
    return text;
}

BaseString* BasePolygon::toString(uint32_t formatWord) const
{
    auto* list = new (0) BaseArray();
    for (int i = 0; i < pointCount(); ++i) {
        auto* pair = new (0) BaseArray();
        pair->addObject(new (0) BaseNumber(xAt(i)));
        pair->addObject(new (0) BaseNumber(yAt(i)));
        list->addObject(pair);
    }
    return list->toString(formatWord);
}

BaseArray* BasePolygon::intersection(const BasePolygon* a, const BasePolygon* b)
{
    auto* outlines = new (0) BaseArray();
    if (!a || !b)
        return outlines;
    for (const ClipperLib::Path& path : clip(a, b, ClipperLib::ctIntersection))
        outlines->addObject(polygonFromPaths({path}));
    return outlines;
}

bool BasePolygon::intersects(const BasePolygon* a, const BasePolygon* b) { return intersection(a, b)->count() > 0; }

BasePolygon* BasePolygon::unionWith(const BasePolygon* a, const BasePolygon* b)
{
    if (!a || !b)
        return nullptr;
    ClipperLib::Paths solution = clip(a, b, ClipperLib::ctUnion);
    return solution.empty() ? nullptr : polygonFromPaths(solution);
}

BasePolygon* BasePolygon::unionOfPolygons(const BaseArray* polygons)
{
    if (!polygons || polygons->count() == 0)
        return nullptr;
    auto* result = dynamic_cast<BasePolygon*>(polygons->objectAtIndex(0));
    for (uint32_t i = 1; i < polygons->count() && result; ++i)
        result = unionWith(result, dynamic_cast<BasePolygon*>(polygons->objectAtIndex(i)));
    return result;
}

BasePolygon* BasePolygon::fromZonePolygonBlob(const BaseString* text, bool raw)
{
    BaseBuffer* payload = dataFromMaskedBuffer(base64DecodeString(text));
    if (!payload)
        return nullptr;
    auto* polygon = new (0) BasePolygon();
    if (raw) {
        const uint32_t whole = payload->length() / kPointSize * kPointSize;
        polygon->points_->appendBytes(payload->bytes(), whole);
    } else {
        addRecordPoints(polygon, payload);
    }
    return polygon;
}
