#include "pelindor/aerodata/BasePolygon.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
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

    auto* list = new (0) BaseArray();
    EXPECT_EQ(BasePolygon::unionOfPolygons(list), nullptr);
    list->addObject(square(0, 0, 2));
    list->addObject(square(1, 0, 2));
    list->addObject(square(2, 0, 2));
    BasePolygonBox merged = BasePolygon::unionOfPolygons(list)->boundingBox();
    EXPECT_DOUBLE_EQ(merged.width, 4);
    EXPECT_DOUBLE_EQ(merged.height, 2);
}

// The area the even-odd rule encloses: outlines of opposite turn (holes)
// take their area off.
double enclosedArea(const BasePolygon* polygon)
{
    double twice = 0;
    for (int outline = 0; outline < polygon->outlineCount(); ++outline) {
        const int start = polygon->outlineStart(outline), count = polygon->outlinePointCount(outline);
        for (int i = 0; i < count; ++i) {
            const int p = start + i, q = start + (i + 1) % count;
            twice += polygon->xAt(p) * polygon->yAt(q) - polygon->xAt(q) * polygon->yAt(p);
        }
    }
    return std::fabs(twice) / 2;
}

BaseArray* arrayOf(std::initializer_list<BasePolygon*> polygons)
{
    auto* list = new (0) BaseArray();
    for (BasePolygon* polygon : polygons)
        list->addObject(polygon);
    return list;
}

struct Probe {
    double x, y;
    bool inside;
};

TEST(BasePolygonTest, UnionsKeepEveryOutlineAndHole)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* name;
        BasePolygon* united;
        int outlines;
        double area;
        std::vector<Probe> probes;
    } cases[] = {
        {"two disjoint squares", BasePolygon::unionWith(square(0, 0, 1), square(5, 5, 1)), 2, 2,
         {{0.5, 0.5, true}, {5.5, 5.5, true}, {3, 3, false}}},
        // A corridor of legs that do not touch, merged pairwise.
        {"three disjoint legs",
         BasePolygon::unionOfPolygons(arrayOf({square(0, 0, 1), square(3, 0, 1), square(6, 0, 1)})), 3, 3,
         {{0.5, 0.5, true}, {3.5, 0.5, true}, {6.5, 0.5, true}, {2, 0.5, false}, {5, 0.5, false}}},
        // Four bars around a square: an outer outline and its hole.
        {"ring with a hole",
         BasePolygon::unionOfPolygons(arrayOf({polygon({{0, 0}, {4, 0}, {4, 1}, {0, 1}}),
             polygon({{0, 3}, {4, 3}, {4, 4}, {0, 4}}), polygon({{0, 0}, {1, 0}, {1, 4}, {0, 4}}),
             polygon({{3, 0}, {4, 0}, {4, 4}, {3, 4}})})),
         2, 12, {{2, 2, false}, {0.5, 2, true}, {3.5, 3.5, true}, {2, 0.5, true}, {5, 2, false}}},
        {"overlapping squares", BasePolygon::unionWith(square(0, 0, 2), square(1, 1, 2)), 1, 7,
         {{0.5, 0.5, true}, {2.5, 2.5, true}, {2.5, 0.5, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.united, nullptr);
        EXPECT_EQ(c.united->outlineCount(), c.outlines);
        EXPECT_NEAR(enclosedArea(c.united), c.area, 1e-9);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(c.united->containsPoint(probe.x, probe.y), probe.inside) << probe.x << "," << probe.y;
    }

    // Every outline takes part in later operations: a square over the first
    // leg only, or over the last only, meets the corridor.
    BasePolygon* corridor = cases[1].united;
    EXPECT_TRUE(BasePolygon::intersects(corridor, square(0.2, 0.2, 0.5)));
    EXPECT_TRUE(BasePolygon::intersects(square(6.2, 0.2, 0.5), corridor));
    EXPECT_FALSE(BasePolygon::intersects(corridor, square(4.2, 0.2, 0.5)));
    EXPECT_EQ(BasePolygon::intersection(corridor, square(-1, -1, 10))->count(), 3u);
    BasePolygonBox box = corridor->boundingBox();
    EXPECT_DOUBLE_EQ(box.x, 0);
    EXPECT_DOUBLE_EQ(box.width, 7);
}

TEST(BasePolygonTest, OutlinesAreBuiltAndClosedOneByOne)
{
    BaseAutoreleasePool pool;
    auto* shape = new (0) BasePolygon();
    EXPECT_EQ(shape->outlineCount(), 0);
    shape->startOutline(); // nothing to separate yet
    shape->addPoint(0, 0), shape->addPoint(4, 0), shape->addPoint(0, 4);
    shape->close();
    shape->startOutline();
    shape->startOutline(); // still one break
    shape->addPoint(1, 1), shape->addPoint(2, 1), shape->addPoint(1, 2);
    shape->close();
    ASSERT_EQ(shape->outlineCount(), 2);
    EXPECT_EQ(shape->outlinePointCount(0), 4);
    EXPECT_EQ(shape->outlineStart(1), 4);
    ASSERT_EQ(shape->outlinePointCount(1), 4);
    // The second outline is closed with its own first point.
    EXPECT_EQ(shape->xAt(7), 1);
    EXPECT_EQ(shape->yAt(7), 1);
    EXPECT_FALSE(shape->containsPoint(1.2, 1.2)); // in the inner triangle: a hole
    EXPECT_TRUE(shape->containsPoint(3, 0.5));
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
