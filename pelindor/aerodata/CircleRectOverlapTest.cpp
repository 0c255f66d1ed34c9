/*
 * Compares circleRectOverlapArea and pointInPolygon with Shapely, which runs in a Python script
 * that gets one text line per case. Its answers are matched to the cases by index, so both
 * comparing tests first assert that the counts agree, and both skip when Shapely cannot be
 * imported. The random cases come from generators with fixed seeds, so a failure comes back on the
 * next run. The tests of empty shapes and of points on edges carry their own expected values and
 * need no Python.
 */
#include "pelindor/aerodata/CircleRectOverlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "qlx/draw/BaseGeometry.h"

namespace {

// Only exit status 0 counts, so a missing interpreter and a failed import both read as not
// installed.
bool shapelyInstalled()
{
    // Debian's interpreter, the one python3-shapely installs for.
    return std::system("/usr/bin/python3 -c 'import shapely' >/dev/null 2>&1") == 0;
}

// The members stand in the order of circleRectOverlapArea's parameters; the table's braces and the
// script's "circle" line depend on it.
struct Overlap {
    double x, y, w, h, cx, cy, r;
};

// Circles inside, outside, tangent to each edge from either side, through
// each corner from outside and inside, rectangles inside circles, and a
// random spread of partial overlaps whose rectangles are not much smaller
// than their circles.
std::vector<Overlap> overlapTable()
{
    // For example {0, 0, 4, 2, 2, -1, 1} has its centre 1 below the lower edge and radius 1, so it
    // only touches that edge and the area is 0.
    std::vector<Overlap> table {
        {-2, -2, 4, 4, 0, 0, 1},       {5, 5, 2, 3, 0, 0, 1},          {0, 0, 4, 2, 2, 1, 1},
        {0, 0, 4, 2, 2, -1, 1},        {0, 0, 4, 2, 2, 3, 1},          {0, 0, 4, 2, -1, 1, 1},
        {0, 0, 4, 2, 5, 1, 1},         {0, 0, 4, 2, 2, 1, 0.5},        {0, 0, 4, 2, 2, 1, 10},
        {0, 0, 1, 1, 0, 0, 1},         {0, 0, 1, 1, 1, 1, 1},          {0, 0, 1, 1, 0, 1, 1},
        {0, 0, 1, 1, 1, 0, 1},         {0, 0, 4, 4, -1, -1, std::sqrt(2.0)},
        {0, 0, 4, 4, 5, 5, std::sqrt(2.0)}, {0, 0, 4, 4, -1, 5, std::sqrt(2.0)},
        {0, 0, 4, 4, 1, 1, std::sqrt(2.0)}, {0, 0, 4, 4, 2, 2, 2 * std::sqrt(2.0)},
        {0, 0, 2, 1, 1, 0.5, std::hypot(1, 0.5)}, {-0.5, -0.5, 1, 1, 0, 0, 10},
        {0, 0, 3, 1, 1.5, 0.5, 1},     {0, 0, 1, 3, 0.5, 1.5, 1},      {10, 20, 0.5, 0.25, 10.3, 20.1, 0.2},
    };
    std::mt19937 random(40);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
        const double r = 0.2 + 2 * unit(random);
        const double w = r * (0.3 + 2 * unit(random)), h = r * (0.3 + 2 * unit(random));
        const double x = -3 + 6 * unit(random), y = -3 + 6 * unit(random);
        // The centre lies between 0.7 sides before the rectangle's lower edge and 1.7 sides after
        // it, on each axis: 2.4 * 0 - 0.7 and 2.4 * 1 - 0.7.
        table.push_back({x, y, w, h, x + w * (2.4 * unit(random) - 0.7), y + h * (2.4 * unit(random) - 0.7), r});
    }
    return table;
}

TEST(CircleRectOverlapTest, AreasMatchShapelyWithinAPartInABillionOfTheRectangle)
{
    if (!shapelyInstalled())
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it): reference areas skipped";
    const std::vector<Overlap> table = overlapTable();
    std::vector<std::string> lines;
    for (const Overlap& c : table) {
        char line[256];
        // 17 significant digits bring a double back exactly, so the script computes with the same
        // numbers as the code under test.
        std::snprintf(line, sizeof line, "circle %.17g %.17g %.17g %.17g %.17g %.17g %.17g", c.x, c.y, c.w, c.h, c.cx,
                      c.cy, c.r);
        lines.push_back(line);
    }
    const std::vector<std::string> reference = runReferenceTool("/usr/bin/python3 testdata/overlap_reference.py", lines);
    // Stops the test here if the script failed or answered too little, before reference is
    // indexed.
    ASSERT_EQ(reference.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Overlap& c = table[i];
        const double expected = std::stod(reference[i]);
        // The tolerance grows with the rectangle: a 4 by 2 one allows a difference of 8e-9.
        EXPECT_NEAR(circleRectOverlapArea(c.x, c.y, c.w, c.h, c.cx, c.cy, c.r), expected, 1e-9 * c.w * c.h)
            << lines[i];
    }
}

TEST(CircleRectOverlapTest, EmptyCirclesAndRectanglesHaveNoArea)
{
    // A zero radius must return early, since the area formula divides by it.
    EXPECT_EQ(circleRectOverlapArea(0, 0, 1, 1, 0.5, 0.5, 0), 0.0);
    EXPECT_EQ(circleRectOverlapArea(0, 0, 1, 1, 0.5, 0.5, -1), 0.0);
    EXPECT_EQ(circleRectOverlapArea(0, 0, 0, 1, 0.5, 0.5, 1), 0.0);
    EXPECT_EQ(circleRectOverlapArea(0, 0, -1, 1, 0.5, 0.5, 1), 0.0);
}

// The points are x, y pairs in turn, and the first corner is not repeated at the end.
struct Outline {
    const char* what;
    std::vector<double> points;
};

TEST(CircleRectOverlapTest, PointInPolygonAgreesWithShapelyOffTheBoundary)
{
    if (!shapelyInstalled())
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it): reference containment skipped";
    std::vector<Outline> outlines {
        {"square", {0, 0, 4, 0, 4, 4, 0, 4}},
        {"triangle", {0, 0, 5, 1, 2, 4}},
        {"concave L", {0, 0, 4, 0, 4, 1, 1, 1, 1, 4, 0, 4}},
        {"comb", {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}},
    };
    // A regular hexagon and a five-pointed star, clockwise.
    Outline hexagon {"hexagon", {}}, star {"star", {}};
    // The negative angle makes these two run clockwise, while the outlines above run
    // counter-clockwise, so both directions are tested.
    for (int i = 0; i < 6; ++i) {
        hexagon.points.push_back(2 + 2 * std::cos(-i * M_PI / 3));
        hexagon.points.push_back(2 + 2 * std::sin(-i * M_PI / 3));
    }
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 0.8 : 2.0;
        star.points.push_back(2 + r * std::sin(-i * M_PI / 5));
        star.points.push_back(2 + r * std::cos(-i * M_PI / 5));
    }
    outlines.push_back(hexagon);
    outlines.push_back(star);

    std::mt19937 random(41);
    // The outlines lie within 0 to 5 on both axes, so probes fall inside, in the notches and
    // around them.
    std::uniform_real_distribution<double> spread(-1, 6);
    std::vector<std::string> lines;
    struct Probe {
        std::size_t outline;
        double x, y;
    };
    std::vector<Probe> probes;
    for (std::size_t o = 0; o < outlines.size(); ++o)
        for (int i = 0; i < 200; ++i) {
            Probe probe {o, spread(random), spread(random)};
            std::string line = "point " + std::to_string(probe.x) + " " + std::to_string(probe.y);
            // The script reads the probe with six decimals, so the test must use the same rounded
            // value: 1.23456789 becomes 1.234568.
            probe.x = std::stod(std::to_string(probe.x));
            probe.y = std::stod(std::to_string(probe.y));
            for (const double v : outlines[o].points)
                line += " " + std::to_string(v);
            lines.push_back(line);
            probes.push_back(probe);
        }
    // The outline's own numbers are printed with six decimals: compare with those.
    for (Outline& outline : outlines)
        for (double& v : outline.points)
            v = std::stod(std::to_string(v));
    const std::vector<std::string> reference = runReferenceTool("/usr/bin/python3 testdata/overlap_reference.py", lines);
    ASSERT_EQ(reference.size(), probes.size());
    int compared = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        // On the boundary the answer is a matter of convention, which the next test pins down.
        if (reference[i] == "edge")
            continue;
        const Outline& outline = outlines[probes[i].outline];
        const int count = static_cast<int>(outline.points.size() / 2);
        EXPECT_EQ(pointInPolygon(outline.points.data(), count, probes[i].x, probes[i].y), reference[i] == "in")
            << outline.what << " at " << probes[i].x << ", " << probes[i].y;
        ++compared;
    }
    // Keeps the test from passing with nearly everything skipped: of 6 * 200 = 1200 probes, more
    // than 1080 must have been compared.
    EXPECT_GT(compared, static_cast<int>(probes.size()) * 9 / 10);
}

// With this rule two squares side by side do not both claim a point on their shared edge: (4, 2)
// is outside this one but on the left edge of a neighbour starting at x = 4.
TEST(CircleRectOverlapTest, PointsOnARectanglesEdgesAreInsideOnlyOnItsLowerAndLeftEdges)
{
    const double square[] = {0, 0, 4, 0, 4, 4, 0, 4};
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {
        {2, 0, true},   // smaller y
        {2, 4, false},  // larger y
        {0, 2, true},   // smaller x
        {4, 2, false},  // larger x
        {0, 0, true},   {4, 4, false}, {4, 0, false}, {0, 4, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInPolygon(square, 4, c.x, c.y), c.inside) << c.x << ", " << c.y;
}

} // namespace
