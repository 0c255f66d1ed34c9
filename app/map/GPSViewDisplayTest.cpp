// What a position or course update does to the map view.
#include "app/map/GPSView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/map/MapViewTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/services/WeatherSourceObjc.h"
#include "platform/foundation/NSMutableArray.h"

namespace {

using GPSViewDisplayTest = MapViewTest;

// The shared weather source while it lives: it records where the map asks
// for stations and has none to show. It holds no weather source or stations
// cache, which the map never reaches past these two.
class RecordingWeatherSource : public WeatherSourceObjc {
public:
    // The arguments of one request: the centre in degrees and the radius in nautical miles.
    struct Centre {
        double latitude, longitude, radius;
    };
    // Building the recorder makes it the shared source, and destroying it clears that again, so a
    // test only has to keep one alive around its updates and leaves none behind for the next test.
    RecordingWeatherSource() : WeatherSourceObjc(nullptr, nullptr) { setSharedSource(this); }
    ~RecordingWeatherSource() override { setSharedSource(nullptr); }
    void updateWithCenterAtLat(double latitude, double longitude, double radiusNM) override
    {
        centres.push_back({latitude, longitude, radiusNM});
    }
    // A new empty array rather than null, so the caller has a list to walk.
    Ref<NSArray> getNearbyStations() const override { return NSMutableArray::arrayWithCapacity(0); }

    std::vector<Centre> centres;
};

TEST_F(GPSViewDisplayTest, TheDisplayedAreaIsTheLayerSquareAroundTheCentreWidenedTowardsThePole)
{
    struct Case {
        double latitude, longitude, scale;
    };
    const Case cases[] = {{43.7, 7.25, 17.4}, {0, 0, 1.3846154}, {60, -3, 115}, {-45, 170, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude);
        map->setCurrentScale(c.scale);
        fly({.latitude = c.latitude, .longitude = c.longitude});
        map->updateDisplay(nullptr);
        const double side = 1280, vertical = side / c.scale / 60;
        EXPECT_DOUBLE_EQ(map->verticalDisplayedDistance(), vertical);
        EXPECT_NEAR(map->lowerLeftCoordinate().latitude, c.latitude - vertical / 2, 1e-5);
        EXPECT_NEAR(map->topLeftCoordinate().latitude, c.latitude + vertical / 2, 1e-5);
        // The widths are worked out from the edges the map itself reports, which lets them be held
        // to 1e-9 although the edges are only checked to 1e-5.
        const double bottom = map->lowerLeftCoordinate().latitude, top = map->topLeftCoordinate().latitude;
        EXPECT_NEAR(map->lowerDisplayedDistance(), side / c.scale / (std::cos(bottom * M_PI / 180) * 60), 1e-9);
        EXPECT_NEAR(map->upperDisplayedDistance(), side / c.scale / (std::cos(top * M_PI / 180) * 60), 1e-9);
        EXPECT_NEAR(map->lowerLeftCoordinate().longitude, c.longitude - map->lowerDisplayedDistance() / 2, 1e-4);
        EXPECT_NEAR(map->topLeftCoordinate().longitude, c.longitude - map->upperDisplayedDistance() / 2, 1e-4);
        // Only north of the equator is the top edge the one nearer the pole. Centred on the
        // equator both edges are equally wide, and at 45 S the bottom edge is the wider one.
        if (c.latitude > 0) {
            EXPECT_GT(map->upperDisplayedDistance(), map->lowerDisplayedDistance());
        }
    }
}

TEST_F(GPSViewDisplayTest, WhilePannedAFixMovesNeitherTheCentreNorTheTurnButTheTrackAndBarFollow)
{
    map->setRotable(true);
    // The state before panning: one point in the track and the map turned by 360 - 30 = 330
    // degrees.
    flyAt({.latitude = 43.6, .longitude = 7.2, .course = 30, .speed = 50}, 1000);
    map->updateDisplay(nullptr);
    map->updateCourse(nullptr);
    map->setPanned(true);
    // The longitude comes first here, unlike in the fixes: this is 44 N, 7.5 E.
    map->setCurrentPan(7.5, 44);

    // Twenty seconds after the first fix, longer than the twelve the track leaves between points,
    // so this one must be added.
    flyAt({.latitude = 43.7, .longitude = 7.3, .course = 120, .speed = 60}, 1020);
    map->updateDisplay(nullptr);
    map->updateCourse(nullptr);
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 44);
    EXPECT_DOUBLE_EQ(map->currentPanLongitude(), 7.5);
    // Still the turn for the first course; had the second one, 120, come through, it would be 240.
    EXPECT_NEAR(degrees(map->terrainLayer()), 330, 1e-4);
    EXPECT_EQ(map->flightPath().size(), 2u);
    EXPECT_DOUBLE_EQ(map->latestValidLatitude(), 43.7);
    EXPECT_EQ(text(dataBar->course()), SensorsGeodesy::formattedCourse(120));
}

// The turn is the course taken backwards, 360 - course within a full circle: 90 gives 270 and 359
// gives 1.
TEST_F(GPSViewDisplayTest, TheCourseTurnsTheThreeInnerLayersInTrackUpOnly)
{
    struct Case {
        bool trackUp;
        double course, turn;
    };
    // The last case comes after a turned one on the same map, so it also checks that going back to
    // north-up takes the turn away.
    const Case cases[] = {{false, 90, 0}, {true, 90, 270}, {true, 0, 0}, {true, 359, 1}, {false, 200, 0}};
    for (const Case& c : cases) {
        map->setRotable(c.trackUp);
        fly({.course = c.course, .speed = 50});
        // Drawn once, so that a new mark would show.
        CGContextRef sink = CGBitmapContextCreate(nullptr, 1, 1, 8, 4, nullptr, kCGImageAlphaPremultipliedFirst);
        // Drawing clears the layer's mark, which the assertion below confirms; without it the
        // check after the course update could not tell a new mark from an old one. One pixel of
        // four bytes is enough for that.
        map->overlayLayer()->renderInContext(sink);
        CGContextRelease(sink);
        ASSERT_FALSE(map->overlayLayer()->needsDisplay());
        map->updateCourse(nullptr);
        for (CALayer* inner : {map->terrainLayer(), map->overlayLayer(), map->navplanLayer()})
            EXPECT_NEAR(degrees(inner), c.turn, 1e-4) << c.course;
        EXPECT_NEAR(degrees(map->scaleAndInfoLayer()), 0, 1e-9) << "the scale bar never turns";
        EXPECT_FALSE(map->overlayLayer()->needsDisplay()) << "turned, not redrawn";
    }
}

TEST_F(GPSViewDisplayTest, RedrawsAreMarkedUnlessEventsAreOffAndGesturesStretchInstead)
{
    map->mySetNeedsDisplay();
    for (CALayer* drawn : {map->overlayLayer(), map->navplanLayer(), map->scaleAndInfoLayer()})
        EXPECT_TRUE(drawn->needsDisplay());

    // A view of its own, since the layers of the fixture's map have just been marked.
    auto other = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager());
    other->setDisableEvents(true);
    other->mySetNeedsDisplay();
    EXPECT_FALSE(other->overlayLayer()->needsDisplay());

    // During a gesture the drawn layers are stretched by the scale factor through their transform,
    // and only the scale bar's layer is marked. No course has been flown, so a and d hold the bare
    // factor in track-up as well; a turn would multiply them by its cosine.
    for (bool trackUp : {false, true}) {
        auto zooming = makeRef<GPSView>(CGRectMake(0, 0, 768, 1024), manager());
        zooming->setRotable(trackUp);
        zooming->setZooming(true);
        zooming->setCurrentScaleFactor(1.5);
        zooming->mySetNeedsDisplay();
        EXPECT_DOUBLE_EQ(zooming->overlayLayer()->affineTransform().a, 1.5) << trackUp;
        EXPECT_DOUBLE_EQ(zooming->navplanLayer()->affineTransform().d, 1.5) << trackUp;
        EXPECT_FALSE(zooming->overlayLayer()->needsDisplay()) << trackUp;
        EXPECT_TRUE(zooming->scaleAndInfoLayer()->needsDisplay()) << trackUp;
    }
}

// Each step on the way in has a scale of its own, 22, 35, 70 and then 115, and applies only if it
// enlarges the map. From 50 the steps to 22 and 35 therefore change nothing and the map first
// moves at 1.9 miles, to 70; from 200 it does not move at all.
TEST_F(GPSViewDisplayTest, ClosingOnATargetZoomsInOncePerThresholdAndNeverOut)
{
    struct Case {
        double startScale;
        std::vector<double> scales;  // after 11, 9, 4.5, 1.9, 1.1 NM
    };
    const Case cases[] = {
        {10, {10, 22, 35, 70, 115}},
        {50, {50, 50, 50, 70, 115}},
        {200, {200, 200, 200, 200, 200}},
    };
    const double targetLatitude = 44, distances[] = {11, 9, 4.5, 1.9, 1.1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startScale);
        // Twelve miles south of the target, one mile being a sixtieth of a degree, so that the
        // target is set while the aircraft is outside the first step. The steps must work again in
        // each case, although the case before passed them all.
        fly({.latitude = targetLatitude - 12.0 / 60, .longitude = 7});
        map->setWaypoint(waypoint("LFMN", targetLatitude, 7));
        map->setCurrentScale(c.startScale);
        for (std::size_t i = 0; i < std::size(distances); ++i) {
            fly({.latitude = targetLatitude - distances[i] / 60, .longitude = 7});
            map->updateDisplay(nullptr);
            EXPECT_DOUBLE_EQ(map->currentScale(), c.scales[i]) << distances[i];
        }
        // Away again, and the pilot zooms out: the steps passed stay passed.
        map->setCurrentScale(10);
        // Each of these distances lies inside a step already passed, so a map that forgot its
        // steps would zoom in again from 10.
        for (double away : {1.5, 3.0, 8.0, 9.5}) {
            fly({.latitude = targetLatitude - away / 60, .longitude = 7});
            map->updateDisplay(nullptr);
            EXPECT_DOUBLE_EQ(map->currentScale(), 10) << away;
        }
        // The last step passed is remembered even where it left the scale alone, as in the case
        // that starts at 200.
        EXPECT_DOUBLE_EQ(map->autozoomNotified(), 1.2);
    }
    // A new target arms the steps again.
    map->setWaypoint(waypoint("LFMD", targetLatitude - 9.5 / 60 - 9.0 / 60, 7));
    // The aircraft is still 9.5 miles south of the old target and the new one lies 9 miles further
    // south. That is inside the first step only, so 10 becomes 22.
    map->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(map->currentScale(), 22);
}

TEST_F(GPSViewDisplayTest, NoTargetPanningOrAGestureKeepsTheScale)
{
    fly({.latitude = 44, .longitude = 7});
    map->setCurrentScale(10);
    map->setWidgetMask(8);
    map->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(map->currentScale(), 10) << "no target";

    map->setPanned(true);
    // 0.6 miles north of the aircraft, inside the last step, so that only the panning and then the
    // gesture hold the zoom back.
    map->setWaypoint(waypoint("LFMN", 44.01, 7));
    map->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(map->currentScale(), 10) << "panned";
    map->setPanned(false);
    map->setZooming(true);
    map->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(map->currentScale(), 10) << "zooming";
    map->setZooming(false);
    map->updateDisplay(nullptr);
    // The steps held back were not used up: the first free update goes straight to the innermost
    // scale.
    EXPECT_DOUBLE_EQ(map->currentScale(), 115);
}

// A fix joins the track when at least twelve seconds have passed since the last point kept, not
// the last fix. At 11.9 seconds the second fix is too early and the third, at 23.8, is kept; the
// fourth is again 11.9 later and dropped. Past twenty points the oldest go: thirty fixes 30
// seconds apart leave 19 * 30 = 570 seconds.
TEST_F(GPSViewDisplayTest, TheTrackKeepsOnePointInTwelveSecondsAndTheLastTwenty)
{
    struct Case {
        double interval;
        int fixes;
        std::size_t points;
        double span;  // seconds from the oldest kept point to the newest
    };
    const Case cases[] = {
        {1, 240, 20, 228},  // four minutes of fixes every second
        {1, 25, 3, 24},
        {12, 10, 10, 108},
        {11.9, 4, 2, 23.8},
        {30, 30, 20, 570},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        map->updatePlayerButton(true);
        // Each case starts again at the same time, earlier than the end of the one before, and its
        // first fix has to be kept all the same.
        map->clearFlightPath();
        for (int i = 0; i < c.fixes; ++i) {
            // The latitude carries the number of the fix, a ten-thousandth of a degree for each,
            // so the times of the kept points can be read back from the track: 43.0228 at one fix
            // a second is second 228.
            flyAt({.latitude = 43 + i * 1e-4, .longitude = 7}, 1e9 + i * c.interval);
            map->updateDisplay(nullptr);
        }
        ASSERT_EQ(map->flightPath().size(), c.points);
        const double oldest = (map->flightPath().front().latitude - 43) / 1e-4 * c.interval;
        const double newest = (map->flightPath().back().latitude - 43) / 1e-4 * c.interval;
        EXPECT_NEAR(newest - oldest, c.span, 1e-6);
        // The time belongs to the newest point kept, not to the latest fix: 228 seconds in the
        // first case, whose fixes run on to 239.
        EXPECT_NEAR(map->flightPathTimestamp(), 1e9 + newest, 1e-3);
    }
}

TEST_F(GPSViewDisplayTest, AValidFixReCentresTheShownWeatherStationsOnTheMapCentre)
{
    // Made before the first update, so that the map's requests reach it from the start.
    auto weather = makeRef<RecordingWeatherSource>();
    struct Case {
        const char* name;
        bool shown, valid, panned;
        bool asked;
        double latitude, longitude;  // the centre asked for
    };
    // The aircraft over 46.2 N 6.1 E; panned, the map shows 46.5 N 7 E.
    const Case cases[] = {
        {"shown", true, true, false, true, 46.2, 6.1},
        {"panned", true, true, true, true, 46.5, 7},
        {"not shown", false, true, false, false, 0, 0},
        {"no valid fix", true, false, false, false, 0, 0},
        {"no valid fix, panned", true, false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A first valid fix, so that the map has a centre to keep.
        map->setPanned(false);
        map->setShowWeatherOnMap(true);
        fly({.latitude = 46, .longitude = 6});
        map->updateDisplay(nullptr);
        // Drops what the preparing update asked for. The single request expected below then covers
        // the setters as well as the update.
        weather->centres.clear();

        map->setShowWeatherOnMap(c.shown);
        map->setCurrentScale(20);
        map->setPanned(c.panned);
        if (c.panned)
            map->setCurrentPan(7, 46.5);
        // The invalid fix carries a position too, so a request made from it, or from the panned
        // centre, would show up in the record.
        fly({.latitude = 46.2, .longitude = 6.1, .valid = c.valid});
        map->updateDisplay(nullptr);
        if (!c.asked) {
            EXPECT_TRUE(weather->centres.empty());
            continue;
        }
        ASSERT_EQ(weather->centres.size(), 1u);
        EXPECT_DOUBLE_EQ(weather->centres[0].latitude, c.latitude);
        EXPECT_DOUBLE_EQ(weather->centres[0].longitude, c.longitude);
        // Half the drawing layers' side (1280 points) at 20 points a mile.
        EXPECT_DOUBLE_EQ(weather->centres[0].radius, 1280.0 / 20 / 2);
    }
}

// An expectation left empty in the table does not mean an empty field. For the speed and the
// altitude it asks for some digit, for the height above ground it also accepts "!", and the
// accuracy is then not checked.
TEST_F(GPSViewDisplayTest, TheDataBarTellsWhatTheFixIsWorth)
{
    struct Case {
        const char* name;
        ScriptedFix fix;
        bool airspeed, pressure;
        std::string speedLabel, speed, altitude, aboveGround, accuracy;
    };
    const Case cases[] = {
        {"good fix", {.horizontalAccuracy = 10, .verticalAccuracy = 15, .course = 30, .speed = 50, .altitude = 900},
         false, false, "GS", "", "", "", ""},
        {"60 m", {.horizontalAccuracy = 60, .verticalAccuracy = 15, .course = 30, .speed = 50, .altitude = 900},
         false, false, "GS", "", "?", "?", ""},
        {"60 m and pressure", {.horizontalAccuracy = 60, .course = 30, .speed = 50, .altitude = 900},
         false, true, "GS", "", "", "", ""},
        {"no fix", {.course = 30, .speed = 50, .valid = false}, false, false, "GS", "?", "?", "?", "Weak signal"},
        {"no fix, airspeed", {.speed = 50, .valid = false}, true, false, "IAS", "", "?", "?", "Weak signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fly(c.fix);
        // The sensor values are the same in every case and only their valid flags differ. At 60 m
        // the altitude thus stays "?" although a pressure altitude of 1000 is there, until the
        // flag lets it stand in for the poor fix.
        manager()->updateState([&](SensorsState& s) {
            s.isAirspeedValid = c.airspeed;
            s.airspeed = 40;
            s.isPressureValid = c.pressure;
            s.rawAirPressureAltitude = s.calibratedAirPressureAltitude = 1000;
        });
        map->updateDisplay(nullptr);
        EXPECT_EQ(text(dataBar->speedLabel()), c.speedLabel);
        const std::string speed = text(dataBar->speed()), altitude = text(dataBar->altField());
        if (c.speed.empty()) {
            EXPECT_NE(speed.find_first_of("0123456789"), std::string::npos) << speed;
        } else {
            EXPECT_EQ(speed, c.speed);
        }
        if (c.altitude.empty()) {
            EXPECT_NE(altitude.find_first_of("0123456789"), std::string::npos) << altitude;
        } else {
            EXPECT_EQ(altitude, c.altitude);
        }
        const std::string ground = text(dataBar->altGNDField());
        if (c.aboveGround.empty()) {
            EXPECT_TRUE(ground == "!" || ground.find_first_of("0123456789") != std::string::npos) << ground;
        } else {
            EXPECT_EQ(ground, c.aboveGround);
        }
        if (!c.accuracy.empty()) {
            EXPECT_EQ(text(dataBar->accuracy()), c.accuracy);
        }
        // Every valid fix in the table flies course 30; the invalid ones are not held to any
        // course.
        if (c.fix.valid) {
            EXPECT_EQ(text(dataBar->course()), SensorsGeodesy::formattedCourse(30));
            EXPECT_EQ(text(dataBar->distanceLabel()), "-") << "no target leg";
        }
    }
}

// Validity counts before accuracy: the third case has the same 10 m as the first and still gets
// the colour for no fix. The bar stays equally translucent throughout.
TEST_F(GPSViewDisplayTest, TheBarColourSaysWhetherSpeedAndCourseAndTheFixAreGood)
{
    struct Case {
        double accuracy;
        bool valid;
        double red, green;
    };
    const Case cases[] = {{10, true, 0, 0.05}, {500, true, 0.18, 0.1}, {10, false, 0.35, 0}};
    for (const Case& c : cases) {
        fly({.horizontalAccuracy = c.accuracy, .valid = c.valid});
        map->updateDisplay(nullptr);
        UIColor* colour = dataBar->backgroundColor();
        ASSERT_NE(colour, nullptr);
        EXPECT_NEAR(colour->red(), c.red, 1e-6) << c.accuracy << c.valid;
        EXPECT_NEAR(colour->green(), c.green, 1e-6) << c.accuracy << c.valid;
        EXPECT_NEAR(colour->alpha(), 0.75, 1e-6);
    }
}

TEST_F(GPSViewDisplayTest, WithoutAFixTheMapStaysOnTheLastValidPosition)
{
    fly({.latitude = 43.6, .longitude = 7.2});
    map->updateDisplay(nullptr);
    // Far from the first position, so that a centre taken from the invalid fix could not be
    // mistaken for the old one.
    fly({.latitude = 10, .longitude = 10, .valid = false});
    map->updateDisplay(nullptr);
    EXPECT_DOUBLE_EQ(map->currentPanLatitude(), 43.6);
    EXPECT_DOUBLE_EQ(map->currentPanLongitude(), 7.2);
    EXPECT_TRUE(map->overlayLayer()->needsDisplay());
}

}  // namespace
