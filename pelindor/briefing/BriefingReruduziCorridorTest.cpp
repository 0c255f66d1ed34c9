// The corridor of a route briefing: each leg's rectangle, and their union
// checked against Debian's python3-shapely.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pelindor/aerodata/BasePolygon.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/briefing/BriefingReruduzi.h"
#include "pelindor/flights/Route.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/PythonOracle.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Metres in a nautical mile: half-widths are given in NM, while the GeoUtilities distances used
// here are in metres, so each half-width is multiplied by this before it is compared or passed on.
constexpr double kNauticalMile = 1852;
// The ends of a leg in degrees, latitude first. distanceBetween and bearingBetween take latitude
// first too, but polygon points, intermediatePoint and destinationPoint take longitude first, so
// the order swaps at those calls.
struct Leg {
    double latitudeA, longitudeA, latitudeB, longitudeB;
};

TEST(BriefingCorridor, EachLegIsARectangleHalfTheWidthAroundTheLeg)
{
    // Holds the pool-owned polygons that legCorridor returns; it has to outlive the loops that
    // read them.
    BaseAutoreleasePool pool;
    const Leg legs[] = {
        {46.0, 6.0, 46.5, 6.0},    // north
        {46.0, 6.0, 46.0, 7.0},    // east
        {46.5, 7.0, 46.0, 6.0},    // south-west
        {65.0, -20.0, 64.2, -18.5},  // far north, west of Greenwich
        {-33.9, 151.2, -34.5, 150.6},
    };
    for (const Leg& leg : legs) {
        for (const double halfWidth : {2.0, 5.0, 10.0}) {
            SCOPED_TRACE(testing::Message() << leg.latitudeA << "," << leg.longitudeA << " -> " << leg.latitudeB << ","
                                            << leg.longitudeB << " at " << halfWidth << " NM");
            BasePolygon* corridor =
                BriefingReruduzi::legCorridor(leg.latitudeA, leg.longitudeA, leg.latitudeB, leg.longitudeB, halfWidth);
            // Four corners and the first one repeated to close the ring. This is an ASSERT because
            // the lines below read up to index 4.
            ASSERT_EQ(corridor->pointCount(), 5);
            // Exact equality on purpose: the closing point has to be the first corner itself, not
            // a point computed again and merely close to it.
            EXPECT_EQ(corridor->xAt(0), corridor->xAt(4));
            EXPECT_EQ(corridor->yAt(0), corridor->yAt(4));
            // The first two corners lie beyond A, the last two beyond B, each
            // half the width back and half the width aside: √2 × that away.
            const double diagonal = std::sqrt(2.0) * halfWidth * kNauticalMile;
            for (int i = 0; i < 4; ++i) {
                const double latitude = i < 2 ? leg.latitudeA : leg.latitudeB;
                const double longitude = i < 2 ? leg.longitudeA : leg.longitudeB;
                // With a half-width of 5 NM the corner is expected √2 × 5 × 1852 ≈ 13096 m from
                // its end of the leg, within 1 %, about 131 m.
                EXPECT_NEAR(GeoUtilities::distanceBetween(latitude, longitude, corridor->yAt(i), corridor->xAt(i)),
                            diagonal, diagonal * 0.01)
                    << "corner " << i;
            }
            // Both ends are inside; abeam of the middle, inside short of the
            // half-width and outside beyond it (the margin leaves room for the
            // great circle's bow between straight edges in degrees).
            EXPECT_TRUE(corridor->containsPoint(leg.longitudeA, leg.latitudeA));
            EXPECT_TRUE(corridor->containsPoint(leg.longitudeB, leg.latitudeB));
            const BasePoint middle = GeoUtilities::intermediatePoint(leg.longitudeA, leg.latitudeA, leg.longitudeB,
                                                                     leg.latitudeB, 0.5);
            // The track is taken at the middle and not at A, because the bearing of a great circle
            // changes along the leg and "abeam" must be square to it right here.
            const double track = GeoUtilities::bearingBetween(middle.y, middle.x, leg.latitudeB, leg.longitudeB);
            for (const double side : {90.0, 270.0}) {
                // At 5 NM the near point lies 3.75 NM aside and the far one 6.25 NM. fmod brings
                // the sum back under a full turn: track 180 plus side 270 gives 450, hence bearing
                // 90.
                const BasePoint near = GeoUtilities::destinationPoint(0.75 * halfWidth * kNauticalMile,
                                                                      std::fmod(track + side, 360), middle.x, middle.y);
                const BasePoint far = GeoUtilities::destinationPoint(1.25 * halfWidth * kNauticalMile,
                                                                     std::fmod(track + side, 360), middle.x, middle.y);
                EXPECT_TRUE(corridor->containsPoint(near.x, near.y)) << side;
                EXPECT_FALSE(corridor->containsPoint(far.x, far.y)) << side;
            }
        }
    }
}

// ---- the union against shapely ------------------------------------------------------------

std::string outlinesJSON(const BasePolygon* polygon)
{
    // Seventeen significant digits reproduce a double exactly, so Python receives the very same
    // coordinates and two equal texts mean equal points.
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (int outline = 0; outline < polygon->outlineCount(); ++outline) {
        out << (outline ? ",[" : "[");
        // The points of all outlines share one index range; an outline's own points begin at
        // outlineStart, so i is relative to it.
        const int start = polygon->outlineStart(outline);
        for (int i = 0; i < polygon->outlinePointCount(outline); ++i)
            out << (i ? "," : "") << "[" << polygon->xAt(start + i) << "," << polygon->yAt(start + i) << "]";
        out << "]";
    }
    out << "]";
    return out.str();
}

// What the Python script reports. The zero areas stand when its output can't be read, and the
// caller's check for an area above zero then stops the case.
struct ShapelyAnswer {
    double area = 0, givenArea = 0, differenceArea = 0;
    int outlines = 0;
    std::vector<bool> inside;
};

bool shapelyAvailable()
{
    return PythonOracle::hasModule("shapely");
}

// Shapely's union of the legs, compared with the given union, and its
// answer for each probe (longitude, latitude).
ShapelyAnswer askShapely(const BaseArray* legs, const BasePolygon* united, const std::vector<BasePoint>& probes)
{
    // Must stay alive until the script has run, because the script reads its input from this
    // folder.
    TemporaryFolder folder {"corridor"};
    std::ostringstream input;
    input.precision(17);
    input << "{\"legs\":[";
    for (uint32_t i = 0; i < legs->count(); ++i) {
        const std::string outlines = outlinesJSON(dynamic_cast<BasePolygon*>(legs->objectAtIndex(i)));
        // outlinesJSON gives a leg as a list holding one outline, "[[[x,y],…]]". Cutting the outer
        // brackets leaves the outline alone, so "legs" becomes a flat list with one ring per leg.
        input << (i ? "," : "") << outlines.substr(1, outlines.size() - 2);
    }
    input << "],\"union\":" << outlinesJSON(united) << ",\"probes\":[";
    for (std::size_t i = 0; i < probes.size(); ++i)
        input << (i ? "," : "") << "[" << probes[i].x << "," << probes[i].y << "]";
    input << "]}";
    // The stream is a temporary, destroyed at the end of the statement; that flushes and closes
    // the file before Python opens it.
    std::ofstream(folder.file("input.json")) << input.str();

    const PythonOracle::Answer oracle =
        PythonOracle::runWithArgument("pelindor/briefing/testdata/corridor_union.py", folder.file("input.json"));
    // EXPECT and not ASSERT, since this function returns a value and ASSERT only works in
    // functions returning void. The script's output is printed with the failure.
    EXPECT_EQ(oracle.status, 0) << oracle.output;
    const std::string& output = oracle.output;
    ShapelyAnswer answer;
    auto* read = dynamic_cast<BaseDictionary*>(parseJson(baseString(output)));
    EXPECT_NE(read, nullptr) << output;
    if (!read)
        return answer;
    // A missing key reads as -1, a value no real area or outline count can have, so it fails the
    // caller's checks instead of passing as zero.
    answer.area = read->doubleForCStringKey("area", -1);
    answer.givenArea = read->doubleForCStringKey("given_area", -1);
    answer.differenceArea = read->doubleForCStringKey("difference_area", -1);
    answer.outlines = read->intForCStringKey("outlines", -1);
    auto* inside = dynamic_cast<BaseArray*>(read->objectForCStringKey("inside"));
    // Without the list the vector stays empty, and the caller's size check reports it before any
    // probe is indexed.
    for (uint32_t i = 0; inside && i < inside->count(); ++i)
        answer.inside.push_back(dynamic_cast<BaseNumber*>(inside->objectAtIndex(i))->boolValue());
    return answer;
}

// A point `across` NM to the right (negative: left) of the middle of a leg.
BasePoint abeam(const Leg& leg, double across)
{
    const BasePoint middle =
        GeoUtilities::intermediatePoint(leg.longitudeA, leg.latitudeA, leg.longitudeB, leg.latitudeB, 0.5);
    const double track = GeoUtilities::bearingBetween(middle.y, middle.x, leg.latitudeB, leg.longitudeB);
    // The sign only picks the side and the distance uses the absolute value. On a track of 90, -4
    // gives 90 + 270 = 360, which wraps to 0: a point 4 NM to the north.
    return GeoUtilities::destinationPoint(std::fabs(across) * kNauticalMile,
                                          std::fmod(track + (across < 0 ? 270 : 90), 360), middle.x, middle.y);
}

// One set of legs with answers worked out by hand. The same expected values are held against both
// shapely and the polygon code, so an error common to the two would still show.
struct UnionCase {
    const char* name;
    // The legs follow each other as a route's do.
    bool route;
    std::vector<Leg> legs;
    // Counts rings of both kinds: the triangle has 2 because of its hole, the two distant legs
    // have 2 because they are separate pieces.
    int outlines;
    // Probes and whether they lie in the corridor.
    std::vector<std::pair<BasePoint, bool>> probes;
};

TEST(BriefingCorridor, TheUnionOfTheLegsMatchesShapely)
{
    if (!shapelyAvailable())
        GTEST_SKIP() << "python3-shapely is not installed (scripts/setup installs it)";
    BaseAutoreleasePool pool;
    // A closed triangle of three legs: its middle is a hole of the corridor.
    const Leg ab {46.0, 6.0, 46.0, 7.0}, bc {46.0, 7.0, 46.8, 6.5}, ca {46.8, 6.5, 46.0, 6.0};
    // Three legs that zigzag on: one outline, no hole.
    const Leg z1 {47.0, 8.0, 47.3, 8.4}, z2 {47.3, 8.4, 47.0, 8.8}, z3 {47.0, 8.8, 47.3, 9.2};
    // Two legs far apart (not consecutive legs of one route): both survive.
    const Leg far1 {46.0, 6.0, 46.3, 6.2}, far2 {48.0, 10.0, 48.2, 10.5};
    // The probes are chosen for the half-width of 5 NM: 4 or 4.5 NM aside is inside, 6 NM is
    // outside. For the triangle, abeam(ab, -6) falls in the hole and abeam(ab, 6) beyond the outer
    // edge, so both rings are tested.
    const UnionCase cases[] = {
        {"closed triangle",
         true,
         {ab, bc, ca},
         2,
         {{abeam(ab, 4), true},
          {abeam(ab, -4), true},
          {abeam(ab, 6), false},
          {abeam(ab, -6), false},
          {abeam(bc, 4.5), true},
          {abeam(ca, -4.5), true},
          {{6.5, 46.3}, false},  // the hole
          {{6.0, 46.0}, true},
          {{9.0, 50.0}, false}}},
        {"zigzag",
         true,
         {z1, z2, z3},
         1,
         {{abeam(z1, 4), true}, {abeam(z2, -4), true}, {abeam(z3, 6), false}, {{8.4, 47.3}, true}}},
        {"two apart",
         false,
         {far1, far2},
         2,
         {{abeam(far1, 3), true}, {abeam(far2, -3), true}, {{8.0, 47.0}, false}}},
    };
    for (const UnionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* legs = new (0) BaseArray();
        for (const Leg& leg : c.legs)
            legs->addObject(BriefingReruduzi::legCorridor(leg.latitudeA, leg.longitudeA, leg.latitudeB,
                                                          leg.longitudeB, 5));
        BasePolygon* united = BasePolygon::unionOfPolygons(legs);
        ASSERT_NE(united, nullptr);
        // A route joins all its consecutive points, so the two distant legs would gain a third leg
        // between them and could not match; that case skips this comparison.
        if (c.route) {
            // The briefing's corridor of the same legs as a route is that union.
            TemporaryDevice device;
            BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
            BaseRef<Route> route = adoptRef(new Route(settings.get()));
            // n legs make n + 1 points: the start of each leg, then the end of the last one. The
            // triangle gives four points, the last equal to the first.
            for (std::size_t i = 0; i <= c.legs.size(); ++i) {
                const bool last = i == c.legs.size();
                auto* point = new (0) BaseDictionary();
                point->setDoubleForCStringKey(last ? c.legs[i - 1].latitudeB : c.legs[i].latitudeA,
                                              "waypoint_latitude", 1);
                point->setDoubleForCStringKey(last ? c.legs[i - 1].longitudeB : c.legs[i].longitudeA,
                                              "waypoint_longitude", 1);
                route->waypoints()->addObject(point);
            }
            BaseRef<BriefingReruduzi> briefing = adoptRef(new BriefingReruduzi());
            // The half-width must be the same 5 NM as for the separate rectangles above.
            briefing->setRoute(route.get(), 5);
            ASSERT_NE(briefing->corridor(), nullptr);
            // Comparing the texts asks for more than the same shape: the outlines, their points
            // and their order must all agree.
            EXPECT_EQ(outlinesJSON(briefing->corridor()), outlinesJSON(united));
        }
        std::vector<BasePoint> probes;
        for (const auto& [point, inside] : c.probes)
            probes.push_back(point);
        const ShapelyAnswer shapely = askShapely(legs, united, probes);
        EXPECT_EQ(united->outlineCount(), c.outlines);
        EXPECT_EQ(shapely.outlines, c.outlines);
        // The tolerances below are fractions of this area and mean nothing when it is zero or -1.
        ASSERT_GT(shapely.area, 0);
        EXPECT_NEAR(shapely.givenArea, shapely.area, shapely.area * 1e-4);
        // Two shapes can have the same area and still lie differently, so the area of their
        // difference is bounded as well.
        EXPECT_LT(shapely.differenceArea, shapely.area * 1e-3);
        ASSERT_EQ(shapely.inside.size(), c.probes.size());
        for (std::size_t i = 0; i < c.probes.size(); ++i) {
            EXPECT_EQ(shapely.inside[i], c.probes[i].second) << "probe " << i;
            // A probe in the triangle's hole must count as outside here, although the outer ring
            // surrounds it.
            EXPECT_EQ(united->containsPoint(c.probes[i].first.x, c.probes[i].first.y), c.probes[i].second)
                << "probe " << i;
        }
    }
}

}  // namespace
