#include "pelindor/aerodata/BasePolygon.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "pelindor/aerodata/MaskedBlob.h"
#include "platform/foundation/NSData.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/io/BaseBuffer.h"

namespace {

BasePolygon* polygon(std::initializer_list<std::pair<double, double>> points)
{
    auto* result = new (0) BasePolygon();
    for (const auto& [x, y] : points)
        result->addPoint(x, y);
    return result;
}

BasePolygon* square(double x, double y, double side)
{
    return polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

BaseString* maskedText(const std::string& payload)
{
    Ref<NSData> blob = NSDataMask::maskedRepresentation(NSData::dataWithBytes(payload.data(), payload.size()).get());
    return base64Encode(blob->bytes(), blob->length());
}

// Drawing records as the airspace import writes them (little-endian fields).
struct Records {
    std::string bytes;
    void byte(uint8_t b) { bytes.push_back(static_cast<char>(b)); }
    template <class T>
    void number(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, sizeof(T));
    }
    void point(uint8_t type, double x, double y) { byte(type), number(x), number(y); }
    void arc() { byte(2), number(7.0), number(46.0), number(0.0f), number(90.0f), number(5000.0f), byte(0); }
    void circle() { byte(3), number(7.0), number(46.0), number(9260.0f); }
};

TEST(BasePolygonTest, CloseAddsTheFirstPointOnlyWhenNeeded)
{
    BaseAutoreleasePool pool;
    BasePolygon* one = polygon({{1, 2}});
    one->close();
    EXPECT_EQ(one->pointCount(), 1);
    BasePolygon* closed = polygon({{1, 2}, {3, 4}, {1, 2}});
    closed->close();
    EXPECT_EQ(closed->pointCount(), 3);
    BasePolygon* triangle = polygon({{0, 0}, {1, 0}, {0, 1}});
    triangle->close();
    ASSERT_EQ(triangle->pointCount(), 4);
    EXPECT_EQ(triangle->xAt(3), 0);
    EXPECT_EQ(triangle->yAt(3), 0);
}

TEST(BasePolygonTest, EvenOddTestCountsLowerAndLeftEdgesInside)
{
    BaseAutoreleasePool pool;
    BasePolygon* unit = square(0, 0, 1);
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{0.5, 0.5, true}, {0.5, 1.5, false}, {0.5, 0, true}, {0, 0.5, true},
                 {0.5, 1, false},  {1, 0.5, false},   {-0.1, 0.5, false}};
    for (const auto& c : cases)
        EXPECT_EQ(unit->containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(BasePolygon().containsPoint(0, 0));
    // A ring drawn around a hole: the hole is outside.
    BasePolygon* ring = polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 1}, {1, 3}, {3, 3}, {3, 1}, {1, 1}});
    EXPECT_FALSE(ring->containsPoint(2, 2));
    EXPECT_TRUE(ring->containsPoint(0.5, 2));
}

TEST(BasePolygonTest, BoundingBoxAndTexts)
{
    BaseAutoreleasePool pool;
    BasePolygonBox box = polygon({{-10, -40}, {-5, -35}})->boundingBox();
    EXPECT_EQ(box.x, -10);
    EXPECT_EQ(box.y, -40);
    EXPECT_EQ(box.width, 5);
    EXPECT_EQ(box.height, 5);
    BasePolygonBox none = BasePolygon().boundingBox();
    EXPECT_EQ(none.x, DBL_MAX);
    EXPECT_LT(none.width, 0);

    BasePolygon* two = polygon({{7.1, 46.5}, {7.2, 46.6}});
    EXPECT_EQ(two->coordinatesText()->view(), "7.100000 46.500000 7.200000 46.600000");
    EXPECT_EQ(BasePolygon().coordinatesText()->view(), "");
    EXPECT_EQ(polygon({{1, 2.5}})->toString(BaseFormatJSON | BaseFormatCompact)->view(), "[[1,2.5]]");
    EXPECT_EQ(two->copyPointsData()->length(), 32u);
}

TEST(BasePolygonTest, IntersectionAndUnion)
{
    BaseAutoreleasePool pool;
    // Overlapping squares: the common square, with five decimals kept.
    BaseArray* common = BasePolygon::intersection(square(0, 0, 2), square(1.123456, 1, 2));
    ASSERT_EQ(common->count(), 1u);
    BasePolygonBox box = static_cast<BasePolygon*>(common->objectAtIndex(0))->boundingBox();
    EXPECT_DOUBLE_EQ(box.x, 1.12345);
    EXPECT_DOUBLE_EQ(box.y, 1);
    EXPECT_DOUBLE_EQ(box.x + box.width, 2);

    EXPECT_FALSE(BasePolygon::intersects(square(0, 0, 1), square(1, 0, 1))); // shared edge only
    EXPECT_FALSE(BasePolygon::intersects(square(0, 0, 1), nullptr));
    EXPECT_EQ(BasePolygon::intersection(nullptr, square(0, 0, 1))->count(), 0u);

    // Disjoint squares: only the last outline of the union comes back.
    BasePolygon* joined = BasePolygon::unionWith(square(0, 0, 1), square(5, 5, 1));
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->pointCount(), 4);
    BasePolygonBox last = joined->boundingBox();
    EXPECT_EQ(last.width, 1);
    EXPECT_TRUE(last.x == 0 || last.x == 5);

    auto* list = new (0) BaseArray();
    EXPECT_EQ(BasePolygon::unionOfPolygons(list), nullptr);
    list->addObject(square(0, 0, 2));
    list->addObject(square(1, 0, 2));
    list->addObject(square(2, 0, 2));
    BasePolygonBox merged = BasePolygon::unionOfPolygons(list)->boundingBox();
    EXPECT_DOUBLE_EQ(merged.width, 4);
    EXPECT_DOUBLE_EQ(merged.height, 2);
}

TEST(BasePolygonTest, OutlinesFromStoredBlobs)
{
    BaseAutoreleasePool pool;
    Records zone;
    zone.point(1, 7.0, 46.0);
    zone.point(0, 7.5, 46.0);
    zone.arc();
    zone.point(0, 7.5, 46.5);
    zone.byte(9), zone.number(1.0), zone.number(2.0); // unknown type: stepped over as 17 bytes
    zone.point(0, 7.0, 46.5);
    BasePolygon* corners = BasePolygon::fromZonePolygonBlob(maskedText(zone.bytes), false);
    ASSERT_NE(corners, nullptr);
    EXPECT_EQ(corners->coordinatesText()->view(),
              "7.000000 46.000000 7.500000 46.000000 7.500000 46.500000 7.000000 46.500000");

    Records circle;
    circle.circle();
    EXPECT_EQ(BasePolygon::fromZonePolygonBlob(maskedText(circle.bytes), false)->pointCount(), 0);

    // A record cut short by the end of the blob is not read past the end.
    Records truncated;
    truncated.point(0, 1.0, 2.0);
    truncated.point(0, 3.0, 4.0);
    truncated.bytes.resize(truncated.bytes.size() - 3);
    EXPECT_EQ(BasePolygon::fromZonePolygonBlob(maskedText(truncated.bytes), false)->pointCount(), 1);

    // Raw point pairs; a partial trailing point is dropped.
    const std::vector<double> pairs = {6.0, 45.0, 11.0, 45.0, 11.0, 48.0};
    std::string raw(reinterpret_cast<const char*>(pairs.data()), pairs.size() * sizeof(double));
    BasePolygon* boundary = BasePolygon::fromZonePolygonBlob(maskedText(raw + "xyz"), true);
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->pointCount(), 3);
    EXPECT_EQ(boundary->yAt(2), 48.0);

    EXPECT_EQ(BasePolygon::fromZonePolygonBlob(BaseString::stringWithCString("PD94bWwg"), false), nullptr);
}

} // namespace
