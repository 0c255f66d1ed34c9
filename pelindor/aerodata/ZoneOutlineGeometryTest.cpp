#include "pelindor/aerodata/ZoneOutlineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

TEST(ZoneOutlineGeometryTest, ArcSweeps)
{
    struct Case {
        double start, end;
        bool clockwise;
        double sweep;
    } const cases[] = {
        {350, 10, true, 20},   {10, 350, false, -20}, {0, 90, true, 90},    {90, 0, false, -90},
        {90, 0, true, 270},    {0, 90, false, -270},  {45, 45, true, 0},    {45, 45, false, -360},
        {270, 90, true, 180},  {0, 360, true, 360},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZoneOutlineGeometry::arcSweep(c.start, c.end, c.clockwise), c.sweep)
            << c.start << " " << c.end << " " << c.clockwise;
}

TEST(ZoneOutlineGeometryTest, CirclesAndArcsAreSampledAlongTheirCurve)
{
    BaseAutoreleasePool pool;
    const double radius = 9260;
    BasePolygon* circle = ZoneOutlineGeometry::densifiedPolygon({ZoneDrawingRecord::circle(8.0, 47.0, radius)});
    ASSERT_EQ(circle->outlineCount(), 1);
    EXPECT_GE(circle->pointCount(), 72);
    for (int i = 0; i < circle->pointCount(); ++i)
        EXPECT_NEAR(GeoUtilities::distanceBetween(47.0, 8.0, circle->yAt(i), circle->xAt(i)), radius, radius * 0.01);
    EXPECT_TRUE(circle->containsPoint(8.0, 47.0));
    EXPECT_FALSE(circle->containsPoint(8.0, 47.2));

    // A counter-clockwise quarter from east to north, after a line point:
    // start, samples and the end bearing itself, in that order.
    BasePolygon* arc = ZoneOutlineGeometry::densifiedPolygon(
        {ZoneDrawingRecord::moveTo(8.0, 47.0), ZoneDrawingRecord::arc(8.0, 47.0, 90, 0, radius, false)});
    ASSERT_EQ(arc->outlineCount(), 1);
    ASSERT_GE(arc->pointCount(), 1 + 19);
    const int last = arc->pointCount() - 1;
    EXPECT_NEAR(GeoUtilities::bearingBetween(47.0, 8.0, arc->yAt(1), arc->xAt(1)), 90, 0.1);
    EXPECT_NEAR(GeoUtilities::bearingBetween(47.0, 8.0, arc->yAt(2), arc->xAt(2)), 85, 0.1);
    EXPECT_NEAR(std::fmod(GeoUtilities::bearingBetween(47.0, 8.0, arc->yAt(last), arc->xAt(last)) + 180, 360),
                180, 0.1);  // due north
    // A small arc still gives its start and end.
    BasePolygon* small = ZoneOutlineGeometry::densifiedPolygon({ZoneDrawingRecord::arc(8.0, 47.0, 10, 14, radius, true)});
    EXPECT_EQ(small->pointCount(), 2);
}

TEST(ZoneOutlineGeometryTest, OutlinesBeginAtMovesAndCirclesAndRunOnAcrossTheMeridian)
{
    BaseAutoreleasePool pool;
    BasePolygon* polygon = ZoneOutlineGeometry::densifiedPolygon({
        ZoneDrawingRecord::moveTo(179.5, -17.5),
        ZoneDrawingRecord::lineTo(-179.5, -17.5),
        ZoneDrawingRecord::lineTo(-179.5, -16.5),
        ZoneDrawingRecord::circle(-179.0, -16.0, 1000),
        ZoneDrawingRecord::lineTo(-178.0, -15.0),
        ZoneDrawingRecord::lineTo(-177.0, -15.0),
        ZoneDrawingRecord::moveTo(-176.0, -15.0),
        ZoneDrawingRecord::circle(0, 0, 0),  // no radius: nothing
    });
    ASSERT_EQ(polygon->outlineCount(), 4);
    EXPECT_EQ(polygon->outlinePointCount(0), 3);
    EXPECT_DOUBLE_EQ(polygon->xAt(1), 180.5);  // no jump round the world
    EXPECT_DOUBLE_EQ(polygon->xAt(2), 180.5);
    EXPECT_NEAR(polygon->xAt(polygon->outlineStart(1)), 181.0, 0.01);
    EXPECT_EQ(polygon->outlinePointCount(2), 2);
    EXPECT_DOUBLE_EQ(polygon->xAt(polygon->outlineStart(2)), 182.0);
    EXPECT_EQ(polygon->outlinePointCount(3), 1);
    EXPECT_TRUE(ZoneOutlineGeometry::densifiedPolygon({})->pointCount() == 0);
}

} // namespace
