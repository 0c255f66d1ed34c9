// The map view's drawn layers, each drawn alone and read back as pixels:
// the scale bar, the flown track, the target leg with its label, course line
// and track vector, and the waypoint identifiers.
#include "app/map/GPSViewOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/MapOverlayTestSupport.h"
#include "app/map/MapSourceTestSupport.h"
#include "app/map/MapViewTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"

namespace {

constexpr double kLon = 8, kLat = 46;
// The layers of a 768 x 1024 view are squares of its diagonal.
constexpr double kSide = 1280, kMid = kSide / 2;

bool isWhite(Rgba p) { return p.a > 230 && p.r > 230 && p.g > 230 && p.b > 230; }
// A line of 1.5 points over the scale bar's shade covers its pixels in part.
bool isLine(Rgba p) { return p.a > 200 && p.r > 160 && p.g > 160 && p.b > 160; }
bool isMagenta(Rgba p) { return p.a > 230 && p.r > 230 && p.g < 30 && p.b > 230; }
constexpr Rgba kCourseLine {128, 148, 189, 255}, kMark {217, 102, 0, 255};

class GPSViewOverlayTest : public MapViewTest {
protected:
    GPSViewOverlayTest()
    {
        setting("mapMode", 1);  // true north
        map->updateUnits();
    }
    // The aircraft at a fix, the map following it at the scale the test
    // chose (the approach zoom, which may raise it, is another test's).
    void at(double latitude, double longitude, double course = 0, double speed = 0)
    {
        const double scale = map->currentScale();
        fly({.latitude = latitude, .longitude = longitude, .course = course, .speed = speed});
        map->updateDisplay(nullptr);
        map->updateCourse(nullptr);
        map->setCurrentScale(scale);
    }
    // A target chosen where the aircraft is now.
    void target(double latitude, double longitude)
    {
        const double scale = map->currentScale();
        map->setWaypoint(waypoint("TGT", latitude, longitude));
        map->setCurrentScale(scale);
    }
    // Whether any pixel within `r` of (x, y) passes.
    template <class Test>
    static bool near(const PixelProbe& p, double x, double y, int r, Test test)
    {
        return p.count(int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1, test) > 0;
    }
    std::unique_ptr<TestBitmap> route() { return drawnLayer(*map, map->navplanLayer()); }
    std::unique_ptr<TestBitmap> overlay() { return drawnLayer(*map, map->overlayLayer()); }
};

TEST_F(GPSViewOverlayTest, ScaleBarTicksFollowTheScaleAndTheUnit)
{
    struct Case {
        double scale, factor;
        std::size_t ticks;
        const char *first, *last;
        double step;  // points between ticks
    };
    const Case cases[] = {
        {17.4, 1852, 10, "0", "9", 17.4},          // e = 17.4, f = floor(1.53) = 1
        {17.4, 1000, 9, "0", "16", 2 * 9.395},     // kilometres: e = 9.395, f = 2
        {1.3846154, 1852, 7, "0", "114", 19 * 1.3846154},
        {1125, 1852, 2, "0.0", "0.1", 112.5},      // f at least 0.1
        {115, 1852, 6, "0.0", "1.2", 115 * 160 / 115.0 / 6},  // f = 0.23: tenths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto ticks = GPSViewOverlay::scaleBarTicks(c.scale, c.factor);
        ASSERT_EQ(ticks.size(), c.ticks);
        EXPECT_EQ(ticks.front().text, c.first);
        EXPECT_EQ(ticks.back().text, c.last);
        EXPECT_DOUBLE_EQ(ticks.front().x, 45);
        EXPECT_NEAR(ticks[1].x - ticks[0].x, c.step, 0.01);
        // The ticks stay on the bar, short of the "+" at its right end.
        EXPECT_LE(ticks.back().x, 45 + 160);
    }
}

TEST_F(GPSViewOverlayTest, ScaleBarIsDrawnOncePerScaleAtTheTopRight)
{
    map->setCurrentScale(17.4);
    auto drawn = drawnLayer(*map, map->scaleAndInfoLayer());
    const PixelProbe p = drawn->pixels();
    const double left = 768 - 231, top = 1;
    const auto ticks = GPSViewOverlay::scaleBarTicks(17.4, 1852);
    for (const auto& tick : ticks) {
        SCOPED_TRACE(tick.text);
        const double x = left + tick.x;
        // The tick hangs from the line along the bar's top edge.
        EXPECT_TRUE(near(p, x, top + 7.5, 1, isLine));
        // Between ticks: the line at the top, the bar's shade below it.
        if (&tick != &ticks.back()) {
            EXPECT_TRUE(isLine(p.at(int(x + 13), int(top + 5)))) << p.at(int(x + 13), int(top + 5));
            const Rgba shade = p.at(int(x + 13), int(top + 8));
            EXPECT_EQ(shade.r, 0);
            EXPECT_NEAR(shade.a, 77, 2);
            EXPECT_FALSE(isWhite(p.at(int(x + 13), int(top + 17))));
        }
    }
    // The figures are glyphs: "8" carries more ink than "1", and both some.
    const auto ink = [&](int value) {
        const double x = left + ticks[value].x;
        return p.count(int(x) + 1, int(top + 9), int(x) + 11, int(top + 21), isWhite);
    };
    EXPECT_GT(ink(1), 5);
    EXPECT_GT(ink(8), ink(1) + 5);
    // Left of the bar and below it, nothing.
    EXPECT_EQ(p.coveredIn(0, 0, int(left) - 1, 40), 0);
    EXPECT_EQ(p.coveredIn(int(left), int(top) + 23, 768, 60), 0);

    UIImage* made = map->overlay().scaleImage();
    ASSERT_NE(made, nullptr);
    drawnLayer(*map, map->scaleAndInfoLayer());
    EXPECT_EQ(map->overlay().scaleImage(), made) << "the same scale draws the same picture";
    map->setCurrentScale(35);
    drawnLayer(*map, map->scaleAndInfoLayer());
    EXPECT_NE(map->overlay().scaleImage(), made);
    EXPECT_EQ(map->overlay().scaleImageCurrentScale(), 35);
}

TEST_F(GPSViewOverlayTest, FlownTrackFadesFromTheOldestToTheNewestPoint)
{
    struct Case {
        std::size_t count;
        std::vector<std::pair<std::size_t, double>> alphas;  // point, opacity
    };
    const Case cases[] = {
        {1, {{0, 1}}},
        {3, {{0, 0.90}, {1, 0.95}, {2, 1}}},
        {20, {{0, 0.05}, {9, 0.5}, {19, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        at(kLat, kLon);
        map->clearFlightPath();
        for (std::size_t i = 0; i < c.count; ++i)
            map->addFlightPathPoint({kLat - 0.05, kLon - 0.3 + 0.02 * double(i)});
        auto drawn = overlay();
        const PixelProbe p = drawn->pixels();
        const double perDegree = 17.4 * 60, cosLat = std::cos(kLat * M_PI / 180);
        for (const auto& [index, alpha] : c.alphas) {
            const double x = kMid + perDegree * cosLat * (-0.3 + 0.02 * double(index)), y = kMid + perDegree * 0.05;
            const Rgba q = p.at(int(x), int(y));
            EXPECT_NEAR(q.a, alpha * 255, 2) << index;
            EXPECT_NEAR(q.r, alpha * 0.5 * 255, 2) << index;
            EXPECT_EQ(q.g, 0);
            EXPECT_EQ(q.r, q.b);
            // A square of six points: clear four points away.
            EXPECT_EQ(p.at(int(x), int(y) + 4).a, 0);
        }
    }
    // While a gesture is under way the track is left out.
    map->setZooming(true);
    auto drawn = overlay();
    EXPECT_EQ(drawn->pixels().coveredIn(0, 0, int(kSide), int(kSide)), 0);
}

TEST_F(GPSViewOverlayTest, GreatCircleIsTenPiecesPlacedAboutTheMapCentre)
{
    map->setCurrentScale(10);
    at(kLat, kLon);
    GPSViewOverlay& o = map->overlay();
    // Ten minutes of latitude north: 100 points up, in equal steps.
    const auto north = o.greatCirclePoints(kLon, kLat, kLon, kLat + 10.0 / 60);
    ASSERT_EQ(north.size(), 11u);
    EXPECT_NEAR(north.front().x, kMid, 1e-6);
    EXPECT_NEAR(north.front().y, kMid, 1e-6);
    for (std::size_t i = 1; i < north.size(); ++i) {
        EXPECT_NEAR(north[i].x, kMid, 1e-3);
        EXPECT_NEAR(north[i - 1].y - north[i].y, 10, 0.05);
    }
    // An east-west leg at 60 N bows towards the pole between its ends.
    map->setPanned(true);
    map->setCurrentPan(20, 60);
    const auto bowed = o.greatCirclePoints(0, 60, 40, 60);
    ASSERT_EQ(bowed.size(), 11u);
    EXPECT_LT(bowed[5].y, bowed[0].y - 50);
    EXPECT_NEAR(bowed[5].x, kMid, 1);
    // Across the antimeridian, on the centre's side: x grows all along.
    map->setCurrentPan(179.9, 0);
    const auto across = o.greatCirclePoints(179.8, 0, -179.8, 0);
    ASSERT_EQ(across.size(), 11u);
    for (std::size_t i = 1; i < across.size(); ++i)
        EXPECT_GT(across[i].x, across[i - 1].x) << i;
    EXPECT_NEAR(across.front().x, kMid - 0.1 * 60 * 10, 0.5);
    EXPECT_NEAR(across.back().x, kMid + 0.3 * 60 * 10, 0.5);
    EXPECT_DOUBLE_EQ(GPSViewOverlay::normalizeLongitude(179.9, -179.8), 180.2);
    EXPECT_DOUBLE_EQ(GPSViewOverlay::normalizeLongitude(-179.9, 179.8), -180.2);
    EXPECT_DOUBLE_EQ(GPSViewOverlay::normalizeLongitude(10, 20), 20);
}

TEST_F(GPSViewOverlayTest, TargetLegIsMagentaInsideWhiteAlongItsGreatCircle)
{
    map->setCurrentScale(10);
    at(kLat, kLon);
    target(kLat + 10.0 / 60, kLon);
    auto drawn = route();
    const PixelProbe p = drawn->pixels();
    // Away from the symbols at its ends: the aircraft's reaches 45 points
    // from the centre on a tablet.
    for (double up : {50.0, 60.0, 70.0}) {
        EXPECT_TRUE(isMagenta(p.at(int(kMid), int(kMid - up)))) << up << " " << p.at(int(kMid), int(kMid - up));
        // Its edge: the white under it shows beside the magenta.
        const Rgba edge = p.at(int(kMid) + 2, int(kMid - up));
        EXPECT_TRUE(edge.a > 230 && edge.g > 80 && edge.r > 230) << up << " " << edge;
        EXPECT_EQ(p.at(int(kMid) + 8, int(kMid - up)).a, 0) << up;
    }
    EXPECT_EQ(p.at(int(kMid), int(kMid - 130)).a, 0) << "the leg ends at the target";
    EXPECT_NE(text(dataBar->bearingLabel()), "-");
    EXPECT_EQ(text(dataBar->eetLabel()), "-:-") << "standing still";
    EXPECT_EQ(text(dataBar->etaLabel()), "-:-");

    // Without a target no leg, and the data bar says so.
    map->setWaypoint(nullptr);
    auto none = route();
    EXPECT_EQ(none->pixels().count(0, 0, int(kSide), int(kSide), isMagenta), 0);
    EXPECT_EQ(text(dataBar->bearingLabel()), "-");
    EXPECT_EQ(text(dataBar->etaLabel()), "-");
}

TEST_F(GPSViewOverlayTest, TheTargetsRunwaysAreDrawnOnItWithTheRunwayOption)
{
    // An aerodrome 10 miles north with one asphalt-green runway 09/27: at
    // 10 points a mile its picture is centred 100 points above the aircraft.
    auto aerodrome = [](bool withRunway) {
        Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(4);
        w->setObject(NSString::stringWithUTF8String("LSZB"), NSString::stringWithUTF8String("waypoint_id"));
        w->setObject(NSNumber::numberWithDouble(kLat + 10.0 / 60), NSString::stringWithUTF8String("waypoint_latitude"));
        w->setObject(NSNumber::numberWithDouble(kLon), NSString::stringWithUTF8String("waypoint_longitude"));
        if (withRunway) {
            Ref<NSMutableDictionary> runway = NSMutableDictionary::dictionaryWithCapacity(2);
            runway->setObject(NSString::stringWithUTF8String("09/27"), NSString::stringWithUTF8String("rw_id"));
            runway->setObject(NSNumber::numberWithLongLong(3), NSString::stringWithUTF8String("sfc_ty"));
            Ref<NSMutableArray> runways = NSMutableArray::arrayWithCapacity(1);
            runways->addObject(runway);
            w->setObject(runways, NSString::stringWithUTF8String("waypoint_runways"));
        }
        return Ref<NSDictionary>(w);
    };
    auto isRunway = [](Rgba p) { return p.a > 230 && p.r < 40 && p.g > 100 && p.b > 40 && p.b < 100; };
    // The bar east and west of the aerodrome, between its end numbers.
    auto runwayPixels = [&](const PixelProbe& p) {
        return p.count(int(kMid) + 10, int(kMid - 104), int(kMid) + 22, int(kMid - 96), isRunway) +
               p.count(int(kMid) - 22, int(kMid - 104), int(kMid) - 10, int(kMid - 96), isRunway);
    };

    map->setCurrentScale(10);
    map->setWidgetMask(8);
    at(kLat, kLon);
    map->setWaypoint(aerodrome(true));
    at(kLat, kLon);
    ASSERT_NE(map->cachedExtendedRunwayImage(), nullptr);
    EXPECT_EQ(map->cachedExtendedRunwayImage()->size().width, 128);
    EXPECT_GT(runwayPixels(route()->pixels()), 100);

    // Made once per target: the next position keeps the same picture.
    UIImage* first = map->cachedExtendedRunwayImage();
    at(kLat, kLon);
    EXPECT_EQ(map->cachedExtendedRunwayImage(), first);

    // Without the option the picture goes and nothing is drawn.
    map->setWidgetMask(0);
    at(kLat, kLon);
    EXPECT_EQ(map->cachedExtendedRunwayImage(), nullptr);
    EXPECT_EQ(runwayPixels(route()->pixels()), 0);

    // An aerodrome without runways has no picture.
    map->setWidgetMask(8);
    map->setWaypoint(aerodrome(false));
    at(kLat, kLon);
    EXPECT_EQ(map->cachedExtendedRunwayImage(), nullptr);
    EXPECT_EQ(runwayPixels(route()->pixels()), 0);
}

TEST_F(GPSViewOverlayTest, LegLabelNeedsSixtyFourPointsOfLeg)
{
    auto rasters = makeRef<FontLabelRasters>();
    map->setLabelRasters(rasters);
    map->setWidgetMask(4);
    map->setCurrentScale(17.4);
    struct Case {
        double miles, bearing;
        bool labelled, rightToLeft;
    };
    const Case cases[] = {
        {3.6, 10.5, false, false},  // 62.6 points
        {3.8, 10.5, true, false},   // 66.1 points
        {10, 100.5, true, false},
        {10, 280.5, true, true},
        {0.5, 280.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.miles);
        rasters->legLabels.clear();
        at(kLat, kLon);
        double lon = 0, lat = 0;
        SensorsGeodesy::longitude(lon, lat, c.miles * 1852, c.bearing, kLon, kLat);
        target(lat, lon);
        auto drawn = route();
        ASSERT_EQ(rasters->legLabels.size(), c.labelled ? 1u : 0u);
        if (!c.labelled)
            continue;
        EXPECT_EQ(rasters->legLabels[0].rightToLeft, c.rightToLeft);
        char course[16];
        std::snprintf(course, sizeof course, " %03i° ", int(c.bearing));
        EXPECT_EQ(rasters->legLabels[0].text.rfind(course, 0), 0u) << rasters->legLabels[0].text;
        // Then the leg's length in the user's unit (nautical miles here).
        char length[16];
        std::snprintf(length, sizeof length, "° %.01f ", c.miles);
        EXPECT_NE(rasters->legLabels[0].text.find(length), std::string::npos) << rasters->legLabels[0].text;
        // The card lies along the leg, 50 points from its start.
        const double a = c.bearing * M_PI / 180;
        const double x = kMid + 50 * std::sin(a), y = kMid - 50 * std::cos(a);
        EXPECT_TRUE(near(drawn->pixels(), x, y, 4, [](Rgba q) { return nearly(q, FontLabelRasters::kCard, 3); }));
    }
    // Without the option there is no label.
    map->setWidgetMask(0);
    rasters->legLabels.clear();
    route();
    EXPECT_TRUE(rasters->legLabels.empty());
}

TEST_F(GPSViewOverlayTest, CourseLineOnlyWhenTheAircraftIsOffTheLegsCourse)
{
    map->setWidgetMask(1);
    map->setCurrentScale(20);
    const auto courseLine = [](Rgba q) { return nearly(q, kCourseLine, 3); };
    // On a leg a little west of north, the bearing to the target a little
    // east of it: less than a degree apart across north.
    at(kLat, kLon);
    double lon = 0, lat = 0;
    SensorsGeodesy::longitude(lon, lat, 10 * 1852, 359.8, kLon, kLat);
    target(lat, lon);
    double aircraftLon = 0, aircraftLat = 0;
    SensorsGeodesy::longitude(aircraftLon, aircraftLat, 7 * 1852, 180.3, lon, lat);
    at(aircraftLat, aircraftLon);
    EXPECT_EQ(route()->pixels().count(0, 0, int(kSide), int(kSide), courseLine), 0);
    at(kLat, kLon);
    target(kLat + 10.0 / 60, kLon);
    // Further along the leg: the bearing to the target is the leg's course.
    at(kLat + 3.0 / 60, kLon);
    EXPECT_EQ(route()->pixels().count(0, 0, int(kSide), int(kSide), courseLine), 0);
    // Two miles east of it: a dashed line from the aircraft to the target.
    at(kLat + 3.0 / 60, kLon + 2.0 / 60 / std::cos(kLat * M_PI / 180));
    auto drawn = route();
    const PixelProbe p = drawn->pixels();
    EXPECT_GT(p.count(0, 0, int(kSide), int(kSide), courseLine), 100);
    // Half-way from the aircraft (the centre) to the target, 140 up and 40
    // left, clear of the aircraft's symbol.
    EXPECT_TRUE(near(p, kMid - 20, kMid - 70, 4, courseLine));
}

TEST_F(GPSViewOverlayTest, TrackVectorCarriesTheTimeMarksItsLengthAllows)
{
    struct Case {
        double speed, scale;
        bool ten, five, two;
    };
    const Case cases[] = {
        {20, 2, false, false, false},  // P = 12.96
        {20, 10, true, true, false},   // P = 64.8
        {50, 10, true, true, true},    // P = 162
        {0, 17.4, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const GPSViewOverlay::TimeMarks marks = GPSViewOverlay::timeMarks(c.speed, c.scale);
        EXPECT_EQ(marks.ten, c.ten);
        EXPECT_EQ(marks.five, c.five);
        EXPECT_EQ(marks.two, c.two);
    }
    // Drawn: flying east at 50 m/s, the marks sit on the vector at 10, 5 and
    // 2 minutes, the nearest clear of the aircraft's symbol at this scale.
    const double scale = 20;
    map->setWidgetMask(2);
    map->setCurrentScale(scale);
    at(kLat, kLon, 90, 50);
    auto drawn = route();
    const PixelProbe p = drawn->pixels();
    const double tenMinutes = 30000 / 1852.0 * scale;
    const auto mark = [](Rgba q) { return nearly(q, kMark, 6); };
    for (double fraction : {1.0, 0.5, 0.2})
        EXPECT_TRUE(near(p, kMid + tenMinutes * fraction, kMid - 7, 2, mark)) << fraction;
    EXPECT_FALSE(near(p, kMid + tenMinutes * 0.75, kMid - 7, 2, mark));
    const auto vector = [](Rgba q) { return q.a > 200 && q.r > 230 && q.g > 100 && q.g < 150 && q.b < 30; };
    EXPECT_TRUE(near(p, kMid + tenMinutes * 0.85, kMid, 5, vector));
}

TEST_F(GPSViewOverlayTest, StandingStillTheTrackVectorIsFiftyMilesWithoutMarks)
{
    map->setWidgetMask(2);
    map->setCurrentScale(4);
    at(kLat, kLon, 90, 0);
    auto drawn = route();
    const PixelProbe p = drawn->pixels();
    const auto vector = [](Rgba q) { return q.a > 200 && q.r > 230 && q.g > 100 && q.g < 150 && q.b < 30; };
    // 50 miles east at 4 points a mile: 200 points.
    EXPECT_TRUE(near(p, kMid + 190, kMid, 5, vector));
    EXPECT_EQ(p.coveredIn(int(kMid) + 206, int(kMid) - 10, int(kMid) + 260, int(kMid) + 10), 0);
    EXPECT_EQ(p.count(0, 0, int(kSide), int(kSide), [](Rgba q) { return nearly(q, kMark, 6); }), 0);
}

TEST_F(GPSViewOverlayTest, IdentifiersStopAtTheFirstTooLightAndStandUpright)
{
    WaypointVocabulary::cacheSymbols();
    auto rasters = makeRef<FontLabelRasters>();
    map->setLabelRasters(rasters);
    const auto record = [](const char* id, double lat, double lon, int weight) {
        Ref<NSDictionary> w = waypoint(id, lat, lon);
        Ref<NSMutableDictionary> m = NSMutableDictionary::dictionaryWithDictionary(w.get());
        m->setObject(NSNumber::numberWithLongLong(weight), NSString::stringWithUTF8String("weight"));
        m->setObject(NSNumber::numberWithLongLong(1), NSString::stringWithUTF8String("waypoint_type"));
        return Ref<NSDictionary>(m);
    };
    Ref<NSMutableArray> airfields = NSMutableArray::arrayWithCapacity(3);
    airfields->addObject(record("HEAVY", kLat + 0.05, kLon, 2));
    airfields->addObject(record("FAROFF", kLat + 20, kLon, 2));
    airfields->addObject(record("LIGHT", kLat - 0.05, kLon, 0));
    map->setVisibleWaypoints(1, airfields);
    // Type 0 is not in the default filter.
    Ref<NSMutableArray> others = NSMutableArray::arrayWithCapacity(1);
    others->addObject(record("HIDDEN", kLat, kLon, 9));
    map->setVisibleWaypoints(0, others);

    struct Case {
        double scale;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {{17.4, {"HEAVY", "LIGHT"}}, {5, {"HEAVY"}}, {3, {"HEAVY"}}, {1.5, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        rasters->names.clear();
        map->setCurrentScale(c.scale);
        at(kLat, kLon);
        overlay();
        EXPECT_EQ(rasters->names, c.drawn);
    }

    // North-up the name lies along x; track-up (flying east, the layer turned
    // back by 90°) it is drawn along y, which the turn makes upright.
    const auto extent = [&](bool trackUp) {
        map->setRotable(trackUp);
        map->setCurrentScale(17.4);
        at(kLat, kLon, 90, 50);
        auto drawn = overlay();
        const PixelProbe p = drawn->pixels();
        const double y = kMid - 17.4 * 60 * 0.05;
        int minX = 99999, maxX = -1, minY = 99999, maxY = -1;
        for (int j = int(y) - 80; j < int(y) + 80; ++j)
            for (int i = int(kMid) - 80; i < int(kMid) + 80; ++i)
                if (p.at(i, j).a > 0) {
                    minX = std::min(minX, i), maxX = std::max(maxX, i);
                    minY = std::min(minY, j), maxY = std::max(maxY, j);
                }
        return CGSizeMake(maxX - minX, maxY - minY);
    };
    const CGSize northUp = extent(false), trackUp = extent(true);
    EXPECT_GT(northUp.width, 2 * northUp.height);
    EXPECT_GT(trackUp.height, 2 * trackUp.width);
    EXPECT_NEAR(trackUp.height, northUp.width, 2);
}

// The bundle's aircraft symbol, centred on the aircraft and turned so that
// its nose points along the track: each pixel of the picture lands where the
// turn about the aircraft's point takes it.
TEST_F(GPSViewOverlayTest, TheAircraftSymbolSitsOnTheAircraftNoseAlongTheTrack)
{
    struct SharedSetReset {
        ~SharedSetReset()
        {
            BitmapSet::setDefaultSymbolSource(nullptr);
            BitmapSet::clearSharedSet();
        }
    } reset;
    BitmapSet::setDefaultSymbolSource([] { return BitmapSet::Symbol {"JET", "Red"}; });
    BitmapSet::clearSharedSet();
    map->updatePlaneWidget();
    map->setWidgetMask(0);
    Ref<UIImage> plane = map->planeImage();
    ASSERT_TRUE(plane);
    const PicturePixels picture(plane);
    const int w = picture.width();
    ASSERT_GT(w, 0);
    for (const double course : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(course);
        at(kLat, kLon, course, 40);
        auto drawn = route();
        const PixelProbe p = drawn->pixels();
        const double turn = course * M_PI / 180, cosine = std::round(std::cos(turn)), sine = std::round(std::sin(turn));
        int inked = 0, misplaced = 0;
        for (int j = 0; j < w; ++j)
            for (int i = 0; i < w; ++i) {
                // Pixel centres about the picture's centre, turned clockwise on the y-down layer.
                const double u = i + 0.5 - w / 2.0, v = j + 0.5 - w / 2.0;
                const int x = int(std::floor(kMid + u * cosine - v * sine)), y = int(std::floor(kMid + u * sine + v * cosine));
                const Rgba want = picture.at(i, j), got = p.at(x, y);
                if (want.a == 255) {
                    ++inked;
                    misplaced += nearly(got, want, 4) ? 0 : 1;
                } else if (want.a == 0) {
                    misplaced += got.a == 0 ? 0 : 1;
                }
            }
        EXPECT_GT(inked, w * w / 8);
        EXPECT_EQ(misplaced, 0);
    }
}

}  // namespace
