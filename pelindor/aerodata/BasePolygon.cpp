#include "pelindor/aerodata/BasePolygon.h"

#include <polyclipping/clipper.hpp>

#include <cfloat>
#include <cstdint>
#include <cstring>

#include "pelindor/aerodata/MaskedBlob.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/draw/BaseGeometry.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// Clipper works on integers: five decimals of a degree, about a metre.
constexpr double kClipperScale = 100000.0;

ClipperLib::Path clipperPath(const BasePolygon* polygon)
{
    ClipperLib::Path path;
    for (int i = 0; i < polygon->pointCount(); ++i)
        path.emplace_back(static_cast<ClipperLib::cInt>(polygon->xAt(i) * kClipperScale),
                          static_cast<ClipperLib::cInt>(polygon->yAt(i) * kClipperScale));
    return path;
}

BasePolygon* polygonFromPath(const ClipperLib::Path& path)
{
    auto* polygon = new (0) BasePolygon();
    for (const ClipperLib::IntPoint& point : path)
        polygon->addPoint(static_cast<double>(point.X) / kClipperScale, static_cast<double>(point.Y) / kClipperScale);
    return polygon;
}

ClipperLib::Paths clip(const BasePolygon* a, const BasePolygon* b, ClipperLib::ClipType type)
{
    ClipperLib::Clipper clipper;
    clipper.AddPath(clipperPath(a), ClipperLib::ptSubject, true);
    clipper.AddPath(clipperPath(b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return solution;
}

// Drawing records of an airspace outline: type byte, then its fields.
constexpr uint8_t kRecordLineTo = 0;
constexpr uint8_t kRecordMoveTo = 1;
constexpr uint8_t kRecordArc = 2;
constexpr uint8_t kRecordCircle = 3;
constexpr uint32_t kPointRecordSize = 17;
constexpr uint32_t kArcRecordSize = 30;
constexpr uint32_t kCircleRecordSize = 21;

double littleEndianDouble(const uint8_t* bytes)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void addRecordPoints(BasePolygon* polygon, const BaseBuffer* records)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(records->bytes());
    const uint32_t length = records->length();
    uint32_t offset = 0;
    while (offset < length) {
        const uint8_t type = bytes[offset];
        const uint32_t size =
            type == kRecordArc ? kArcRecordSize : type == kRecordCircle ? kCircleRecordSize : kPointRecordSize;
        if (size > length - offset)
            break; // a truncated last record carries nothing usable
        if (type == kRecordLineTo || type == kRecordMoveTo)
            polygon->addPoint(littleEndianDouble(bytes + offset + 1), littleEndianDouble(bytes + offset + 9));
        offset += size;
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

void BasePolygon::appendPoint(const void* point) { points_->appendBytes(point, kPointSize); }

int BasePolygon::pointCount() const { return static_cast<int>(points_->length() / kPointSize); }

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
    const int count = pointCount();
    if (count >= 2 && (xAt(count - 1) != xAt(0) || yAt(count - 1) != yAt(0)))
        addPoint(xAt(0), yAt(0));
}

bool BasePolygon::containsPoint(double x, double y) const { return pointInPolygon(points(), pointCount(), x, y); }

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
        outlines->addObject(polygonFromPath(path));
    return outlines;
}

bool BasePolygon::intersects(const BasePolygon* a, const BasePolygon* b) { return intersection(a, b)->count() > 0; }

BasePolygon* BasePolygon::unionWith(const BasePolygon* a, const BasePolygon* b)
{
    if (!a || !b)
        return nullptr;
    ClipperLib::Paths solution = clip(a, b, ClipperLib::ctUnion);
    return solution.empty() ? nullptr : polygonFromPath(solution.back());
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
