#include "pelindor/aerodata/AirspaceOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"

namespace {

using Kind = OutlineElement::Kind;

OutlineElement point(double lat, double lon)
{
    OutlineElement element;
    element.lat = lat;
    element.lon = lon;
    return element;
}

TEST(AirspaceOutlineTest, SweepAngles)
{
    const struct {
        float start, end;
        bool clockwise;
        float sweep;
    } cases[] = {
        {350, 10, true, 20}, {10, 350, false, -20}, {10, 350, true, 340}, {350, 10, false, -340},
        {0, 90, true, 90}, {90, 0, false, -90}, {45, 45, true, 0}, {45, 45, false, -360},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AirspaceOutline::arcSweepAngle(c.start, c.end, c.clockwise), c.sweep)
            << c.start << " to " << c.end << (c.clockwise ? " clockwise" : " counter-clockwise");
}

TEST(AirspaceOutlineTest, ElementsBecomeDrawingRecords)
{
    OutlineElement byAngles;
    byAngles.kind = Kind::arcByAngles;
    byAngles.lat = 49.5;
    byAngles.lon = 6.2;
    byAngles.sAngle = 90.9;
    byAngles.eAngle = -90.2;  // whole degrees, folded into [0, 360)
    byAngles.radius = 9260.7;
    byAngles.clockwise = false;
    OutlineElement byPoints;
    byPoints.kind = Kind::arcByEndPoints;
    byPoints.lat = 49.5;
    byPoints.lon = 6.2;
    byPoints.slat = 49.6;  // due north of the centre
    byPoints.slon = 6.2;
    const BasePoint east = GeoUtilities::destinationPoint(20000, 100.5, 6.2, 49.5);
    byPoints.elat = east.y;
    byPoints.elon = east.x;
    OutlineElement circle;
    circle.kind = Kind::circle;
    circle.lat = 49.5;
    circle.lon = 6.2;
    circle.radius = 2.5;

    const std::vector<ZoneDrawingRecord> records =
        AirspaceOutline::coalescePolygon({byAngles, point(49.4, 6.1), point(49.3, 6.0), byPoints, circle});
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], ZoneDrawingRecord::arc(6.2, 49.5, 90, 270, 9260, false));
    EXPECT_EQ(records[1].type, ZoneDrawingRecord::LineTo) << "a point after an arc continues the outline";
    EXPECT_EQ(records[2], ZoneDrawingRecord::lineTo(6.0, 49.3));
    EXPECT_EQ(records[3].type, ZoneDrawingRecord::Arc);
    EXPECT_FLOAT_EQ(records[3].startBearing, 0);
    EXPECT_FLOAT_EQ(records[3].endBearing, 100) << "bearings are truncated to whole degrees";
    // The mean of about 11.1 km (north) and 20 km, whole metres.
    const double north = GeoUtilities::distanceBetween(49.5, 6.2, 49.6, 6.2);
    EXPECT_FLOAT_EQ(records[3].radius, std::trunc((north + GeoUtilities::distanceBetween(49.5, 6.2, east.y, east.x)) / 2));
    EXPECT_TRUE(records[3].clockwise);
    EXPECT_EQ(records[4], ZoneDrawingRecord::circle(6.2, 49.5, 4630));

    const std::vector<ZoneDrawingRecord> outline = AirspaceOutline::coalescePolygon({point(49.4, 6.1), point(49.3, 6.0)});
    EXPECT_EQ(outline[0], ZoneDrawingRecord::moveTo(6.1, 49.4));
    EXPECT_EQ(outline[1], ZoneDrawingRecord::lineTo(6.0, 49.3));
}

TEST(AirspaceOutlineTest, NonsenseRadiiAndAnglesStayFinite)
{
    OutlineElement arc;
    arc.kind = Kind::arcByAngles;
    arc.lat = 10;
    arc.lon = 10;
    arc.radius = 1e300;
    arc.sAngle = 1e300;
    arc.eAngle = -1e20;
    OutlineElement circle;
    circle.kind = Kind::circle;
    circle.radius = -5;
    const std::vector<ZoneDrawingRecord> records = AirspaceOutline::coalescePolygon({arc, circle});
    EXPECT_TRUE(std::isfinite(records[0].radius) && records[0].radius > 0);
    EXPECT_TRUE(records[0].startBearing >= 0 && records[0].startBearing < 360);
    EXPECT_TRUE(records[0].endBearing >= 0 && records[0].endBearing < 360);
    EXPECT_FLOAT_EQ(records[1].radius, 0);
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(records);
    EXPECT_TRUE(std::isfinite(box.minLon) && std::isfinite(box.maxLat));
}

TEST(AirspaceOutlineTest, BoxOfPointsAndOfNothing)
{
    const std::vector<ZoneDrawingRecord> points {ZoneDrawingRecord::moveTo(-10, -40), ZoneDrawingRecord::lineTo(-5, -35)};
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(points);
    EXPECT_DOUBLE_EQ(box.minLon, -10);
    EXPECT_DOUBLE_EQ(box.minLat, -40);
    EXPECT_DOUBLE_EQ(box.maxLon, -5);
    EXPECT_DOUBLE_EQ(box.maxLat, -35);
    const AirspaceOutline::Box empty = AirspaceOutline::findBoundingBox({});
    EXPECT_GT(empty.minLat, empty.maxLat) << "an outline of nothing covers nothing";
}

TEST(AirspaceOutlineTest, OutlineAcrossTheAntimeridianGetsASplitBox)
{
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(
        {ZoneDrawingRecord::moveTo(179.5, -17), ZoneDrawingRecord::lineTo(-179.2, -17), ZoneDrawingRecord::lineTo(-179.6, -16)});
    EXPECT_DOUBLE_EQ(box.minLon, 179.5);
    EXPECT_DOUBLE_EQ(box.maxLon, -179.2);
    EXPECT_DOUBLE_EQ(box.minLat, -17);
    EXPECT_DOUBLE_EQ(box.maxLat, -16);
    // A circle whose eastern side reaches past 180°.
    const AirspaceOutline::Box circle = AirspaceOutline::findBoundingBox({ZoneDrawingRecord::circle(179.95, 0, 18520)});
    EXPECT_NEAR(circle.minLon, GeoUtilities::destinationPoint(18520, 270, 179.95, 0).x, 1e-9);
    EXPECT_NEAR(circle.maxLon, GeoUtilities::destinationPoint(18520, 90, 179.95, 0).x - 360, 1e-9);
    EXPECT_LT(circle.maxLon, -179.8);
    // Wide outlines that do not cross it keep their plain box.
    const AirspaceOutline::Box wide = AirspaceOutline::findBoundingBox(
        {ZoneDrawingRecord::moveTo(-100, 0), ZoneDrawingRecord::lineTo(0, 1), ZoneDrawingRecord::lineTo(100, 1)});
    EXPECT_DOUBLE_EQ(wide.minLon, -100);
    EXPECT_DOUBLE_EQ(wide.maxLon, 100);
}

TEST(AirspaceOutlineTest, ShortArcsAddTheirEnds)
{
    // An arc of 8° and one ending on a cardinal bearing: both ends count.
    for (const ZoneDrawingRecord& arc : {ZoneDrawingRecord::arc(6.2, 49.5, 30, 38, 9260, true),
                                         ZoneDrawingRecord::arc(6.2, 49.5, 0, 90, 9260, true)}) {
        const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox({arc});
        for (float bearing : {arc.startBearing, arc.endBearing}) {
            const BasePoint end = GeoUtilities::destinationPoint(arc.radius, bearing, arc.longitude, arc.latitude);
            EXPECT_GE(end.x, box.minLon);
            EXPECT_LE(end.x, box.maxLon);
            EXPECT_GE(end.y, box.minLat);
            EXPECT_LE(end.y, box.maxLat);
        }
        EXPECT_LT(box.minLon, box.maxLon);
        EXPECT_LT(box.minLat, box.maxLat);
    }
}

TEST(AirspaceOutlineTest, ArcAndCircleBoxesMatchDenselySampledOutlines)
{
    // Debian's interpreter, the one python3-shapely installs for.
    if (std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it): reference boxes skipped";
    // Arcs across each cardinal bearing both ways, under 10°, ending on a
    // cardinal, nearly whole; large radii far north, where the eastern and
    // western extremes are not at 90° and 270°; a southern arc; circles.
    const std::vector<ZoneDrawingRecord> shapes {
        ZoneDrawingRecord::arc(6.1, 49.7, 350, 10, 9260, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 80, 100, 9260, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 170, 190, 9260, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 260, 280, 9260, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 10, 350, 9260, false),
        ZoneDrawingRecord::arc(6.1, 49.7, 100, 80, 9260, false),
        ZoneDrawingRecord::arc(6.1, 49.7, 190, 170, 9260, false),
        ZoneDrawingRecord::arc(6.1, 49.7, 280, 260, 9260, false),
        ZoneDrawingRecord::arc(6.1, 49.7, 30, 38, 9260, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 38, 30, 9260, false),
        ZoneDrawingRecord::arc(6.1, 49.7, 0, 90, 18520, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 45, 44, 5000, true),
        ZoneDrawingRecord::arc(6.1, 49.7, 45, 44, 5000, false),
        ZoneDrawingRecord::arc(25.0, 68.0, 60, 120, 185200, true),
        ZoneDrawingRecord::arc(25.0, 68.0, 300, 240, 185200, false),
        ZoneDrawingRecord::arc(147.0, -42.0, 80, 100, 30000, true),
        ZoneDrawingRecord::circle(8.0, 47.0, 9260),
        ZoneDrawingRecord::circle(25.0, 68.0, 185200),
        ZoneDrawingRecord::circle(-70.0, -53.0, 55560),
    };
    std::vector<std::string> lines;
    for (const ZoneDrawingRecord& shape : shapes) {
        const double sweep = shape.type == ZoneDrawingRecord::Circle
            ? 360
            : AirspaceOutline::arcSweepAngle(shape.startBearing, shape.endBearing, shape.clockwise);
        char line[160];
        std::snprintf(line, sizeof line, "%.9f %.9f %.3f %.3f %.3f", shape.longitude, shape.latitude, shape.radius,
                      shape.type == ZoneDrawingRecord::Circle ? 0.0 : shape.startBearing, sweep);
        lines.push_back(line);
    }
    const std::vector<std::string> reference =
        runReferenceTool("/usr/bin/python3 testdata/arc_box_reference.py", lines);
    ASSERT_EQ(reference.size(), shapes.size());
    // Within 1e-6° (about 0.1 m): the reference samples every 0.01° of bearing.
    constexpr double kTolerance = 1e-6;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const std::vector<std::string> words = wordsOf(reference[i]);
        ASSERT_EQ(words.size(), 4u) << reference[i];
        const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox({shapes[i]});
        EXPECT_NEAR(box.minLon, std::stod(words[0]), kTolerance) << lines[i];
        EXPECT_NEAR(box.minLat, std::stod(words[1]), kTolerance) << lines[i];
        EXPECT_NEAR(box.maxLon, std::stod(words[2]), kTolerance) << lines[i];
        EXPECT_NEAR(box.maxLat, std::stod(words[3]), kTolerance) << lines[i];
    }
}

}  // namespace
