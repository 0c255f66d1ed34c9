/*
 * Tests of the elevation profile's composer, which work mostly by drawing real pictures and
 * looking at single pixels. A fixture pins the settings and hands the composer an airspace source
 * without zones; the tests then change size, route, altitude or settings and ask for the picture.
 * Pictures go through a PNG file and back, while the scales read from the composer turn metres
 * into rows and route fractions into columns. Those scales belong to the latest drawing, so a
 * picture is requested before they are read. Some geometry is checked against an external geodesic
 * tool instead.
 */
#include "pelindor/profile/ElevationComposer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/aerodata/ReferenceToolTestSupport.h"
#include "pelindor/profile/ElevationAirspacesSampler.h"
#include "pelindor/profile/ElevationLeg.h"
#include "pelindor/profile/ProfileTestSupport.h"
#include "platform/graphics/CGImage.h"
#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr float kNone = ElevationComposer::kNone;

void setSetting(const char* key, int value)
{
    // The standard defaults are shared, so a value written here outlasts the test that wrote it
    // unless it is set again.
    BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(value, BaseString::stringWithCString(key));
}

// Builds the waypoint records for a route; each corner gets the same identifier, type 4 and the
// same planned altitude. The array is autoreleased, so it needs a pool in place and must be
// retained to outlive it.
BaseArray* route(std::initializer_list<Corner> corners, double plannedAltitude = 0)
{
    auto* waypoints = BaseObject::autorelease(new BaseArray());
    for (const Corner& corner : corners)
        waypoints->addObject(makeElevationWaypoint(BaseString::fromLiteral("WP"), corner.longitude, corner.latitude,
                                                   plannedAltitude, 4));
    return waypoints;
}

// A side view of the aircraft: an opaque black block.
BaseImage* aircraftPicture()
{
    auto* picture = BaseObject::autorelease(new BaseImage());
    // An EXPECT, because the fatal ASSERT macros only compile in functions returning void.
    EXPECT_TRUE(picture->createContext(40, 20));
    CGContextSetRGBFillColor(picture->context(), 0, 0, 0, 1);
    CGContextFillRect(picture->context(), CGRectMake(0, 0, 40, 20));
    return picture;
}

bool whiteish(Rgba p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool reddish(Rgba p) { return p.r > 180 && p.g < 90 && p.b < 90; }
// Compares the channels with each other rather than with fixed levels, so dark and light greens
// both count: (100, 130, 90) passes, (200, 210, 200) does not.
bool greenish(Rgba p) { return p.g > p.r + 20 && p.g > p.b + 20; }

// Gives each test a composer of 320 x 64 pixels in metres, with airspaces off and no zones to
// find. Tests that need zones replace the source and turn the setting on themselves.
class ElevationComposerTest : public ProfileWorld {
protected:
    ElevationComposerTest()
    {
        // The settings come before the composer is made, since its constructor already reads
        // "airspacesOnElevation". A heightUnit of 1 gives metres and 0 feet.
        setSetting("heightUnit", 1);
        setSetting("units", 0);
        setSetting("airspaces", 0);
        setSetting("airspaceShading", 0);
        setSetting("airspacesOnElevation", 0);
        composer = adoptRef(new ElevationComposer(sampler.get(), 320, 64, 12));
        // An empty source of its own keeps the legs from falling back to the shared airspace
        // cache.
        composer->setAirspacesSource(sourceWith(BaseObject::autorelease(new BaseArray())).get());
    }
    ~ElevationComposerTest() override
    {
        // The settings store holds the composer while it observes, so dropping the fixture's
        // reference alone would leave it alive and reacting to the settings of later tests.
        composer->stopObservingSettings();
        setSetting("heightUnit", 0);
    }

    // The picture as a person sees it, written to the snapshots and read back
    // (row 0 at the top).
    std::unique_ptr<TestBitmap> picture(const std::string& name)
    {
        // Draws first if a change dropped the last picture, so the composer's scales match the
        // returned bitmap afterwards.
        BaseImage* image = composer->image();
        if (!image) {
            ADD_FAILURE() << "no picture";
            return nullptr;
        }
        const std::string path = BuildFolders::snapshots() + "/" + name + ".png";
        EXPECT_TRUE(CGImageWritePNG(image->cgImage(), path));
        return TestBitmap::readPNG(path);
    }
    // Row of the picture file for a height in the bitmap's bottom-up pixels.
    int row(double y) const { return static_cast<int>(composer->height()) - 1 - static_cast<int>(std::floor(y)); }

    BaseRef<ElevationComposer> composer;
};

TEST_F(ElevationComposerTest, SizesOutsideTheBitmapsLimitsOrUnchangedKeepThePicture)
{
    composer->setRoute(route({{6.95, 45.95}, {7.05, 46.05}}));
    // Retained so that the old bitmap's address cannot be reused by a new one, which would make
    // the pointer comparisons below pass by accident.
    BaseRef<BaseImage> drawn = retainRef(composer->image());
    ASSERT_TRUE(drawn);
    struct Case {
        unsigned width, height;
    } ignored[] = {{0, 64}, {320, 0}, {320, 8193}, {8193, 64}, {320, 64}};
    // One side of 0, one side just over the limit of 8192, and last the current size; each must
    // leave both the size and the very same picture object.
    for (const Case& c : ignored) {
        composer->setSize(c.width, c.height);
        EXPECT_EQ(composer->width(), 320u) << c.width << " x " << c.height;
        EXPECT_EQ(composer->height(), 64u) << c.width << " x " << c.height;
        EXPECT_EQ(composer->image(), drawn.get()) << c.width << " x " << c.height;
    }
    // The limit itself is accepted. No picture is requested at this size, which would have 67
    // million pixels.
    composer->setSize(8192, 8192);
    EXPECT_EQ(composer->width(), 8192u);
    EXPECT_EQ(composer->height(), 8192u);
    composer->setSize(640, 128);
    EXPECT_NE(composer->image(), drawn.get());
    EXPECT_EQ(composer->image()->width(), 640u);
    EXPECT_EQ(composer->image()->height(), 128u);
}

// The cases run in order on one composer, so each starts from the state the earlier ones left.
TEST_F(ElevationComposerTest, ChangesThatShowDropThePictureOthersKeepIt)
{
    composer->setRoute(route({{6.95, 45.95}, {7.05, 46.05}}));
    composer->setAltitude(1000);
    struct Case {
        const char* change;
        std::function<void(ElevationComposer*)> apply;
        bool drops;
    } cases[] = {
        {"altitude by 20 m", [](ElevationComposer* c) { c->setAltitude(1020); }, false},
        // A kept change leaves the stored altitude at 1000.
        {"altitude by 25 m", [](ElevationComposer* c) { c->setAltitude(1025); }, false},
        {"altitude by 26 m", [](ElevationComposer* c) { c->setAltitude(1026); }, true},
        {"title", [](ElevationComposer* c) { c->setTitle(BaseString::fromLiteral("A - B")); }, false},
        {"touching", [](ElevationComposer* c) { c->setTouching(true); }, false},
        {"aircraft picture", [](ElevationComposer* c) { c->setAircraftImage(aircraftPicture()); }, true},
        {"route", [](ElevationComposer* c) { c->setRoute(route({{6.95, 45.95}, {7.0, 46.0}})); }, true},
        {"airspaces setting", [](ElevationComposer*) { setSetting("airspacesOnElevation", 1); }, true},
    };
    for (const Case& c : cases) {
        // Requesting the picture here makes sure one exists before the change; holding it keeps
        // its address from being reused.
        BaseRef<BaseImage> before = retainRef(composer->image());
        c.apply(composer.get());
        EXPECT_EQ(composer->image() != before.get(), c.drops) << c.change;
    }
    // The last case reached the composer only through its observation of the setting, as its
    // function does not touch the composer.
    EXPECT_TRUE(composer->airspacesShown());
    // Only the 26 m change was stored. Had 1020 been kept as the new reference, 1026 would be a
    // change of just 6 m and the picture would have stayed.
    EXPECT_FLOAT_EQ(composer->altitude(), 1026);
}

TEST_F(ElevationComposerTest, TwoWaypointsGiveOneLegAndLeadLegsOfSixteenPixels)
{
    SKIP_WITHOUT_TOOL("GeodSolve");
    const Corner from {7.0, 46.0}, to {7.3, 46.4};
    composer->setRoute(route({from, to}));
    ASSERT_EQ(composer->legs()->count(), 1u);
    auto* leg = static_cast<ElevationLeg*>(composer->legs()->objectAtIndex(0));
    ElevationLeg* leadIn = composer->leadInLeg();
    ElevationLeg* leadOut = composer->leadOutLeg();
    ASSERT_TRUE(leadIn && leadOut);

    // Length and bearings against GeographicLib on the sphere of the geodesy.
    const std::string sphere = "GeodSolve -e " + std::to_string(GeoUtilities::kEarthRadius) + " 0 -p 9";
    // The tool takes and prints latitude before longitude. With -i it gives the azimuth at the
    // start, the azimuth at the arrival and the distance in metres.
    const auto inverse = runReferenceTool(sphere + " -i", {"46.0 7.0 46.4 7.3"});
    ASSERT_EQ(inverse.size(), 1u);
    const auto words = wordsOf(inverse[0]);
    const double forward = std::stod(words[0]), arrival = std::stod(words[1]), length = std::stod(words[2]);
    EXPECT_NEAR(leg->length(), length, length * 1e-9);
    EXPECT_NEAR(leg->bearing(0), forward, 1e-7);
    // The bearing at the far end looks back along the leg, so the arrival azimuth is turned by 180
    // degrees and folded into 0 to 360: roughly 27 out, 207 back.
    EXPECT_NEAR(leg->bearing(1), std::fmod(arrival + 180, 360), 1e-7);

    // 16 pixels' worth of the route, on the leg's great circle before and after it.
    const double lead = length / 320 * 16;
    // Draws now, so that the horizontal scale and the aircraft's position read below are those of
    // this route.
    composer->image();
    EXPECT_NEAR(leadIn->length(), lead, lead * 1e-2);
    EXPECT_NEAR(leadOut->length(), lead, lead * 1e-2);
    // Drawn at the scale of the whole strip, leads included.
    EXPECT_NEAR(composer->horizontalScale() * leadIn->length(), 16 * length / (length + 2 * lead), 0.05);
    // The aircraft stands where the first leg begins, after the lead-in. Each lead is a twentieth
    // of the route, so the strip holds 1.1 route lengths and the lead-in takes 16 / 1.1, about
    // 14.5 pixels.
    EXPECT_NEAR(composer->aircraftX(), composer->horizontalScale() * leadIn->length(), 1e-3);
    EXPECT_EQ(leadIn->toWaypoint(), leg->fromWaypoint());
    EXPECT_EQ(leadOut->fromWaypoint(), leg->toWaypoint());
    // The expected start of the lead-in: from the first waypoint, the lead's length in the
    // direction opposite to the leg. The lead-out's end below continues along the arrival azimuth
    // instead.
    const auto before = runReferenceTool(sphere, {"46.0 7.0 " + std::to_string(std::fmod(forward + 180, 360)) + " " +
                                                  std::to_string(lead)});
    const auto after = runReferenceTool(sphere, {"46.4 7.3 " + std::to_string(std::fmod(arrival, 360)) + " " +
                                                 std::to_string(lead)});
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    // The lead points are placed on the sphere of the start's meridian
    // curvature: within half a percent of the lead's length.
    const double tolerance = lead * 0.005 / 111000, lonTolerance = tolerance / std::cos(46.4 * M_PI / 180);
    // Coordinates hold longitude in x and latitude in y, the reverse of the tool's output. The
    // longitude tolerance is wider because a degree of longitude is shorter at this latitude.
    EXPECT_NEAR(leadIn->startCoordinate().y, std::stod(wordsOf(before[0])[0]), tolerance);
    EXPECT_NEAR(leadIn->startCoordinate().x, std::stod(wordsOf(before[0])[1]), lonTolerance);
    EXPECT_NEAR(leadOut->endCoordinate().y, std::stod(wordsOf(after[0])[0]), tolerance);
    EXPECT_NEAR(leadOut->endCoordinate().x, std::stod(wordsOf(after[0])[1]), lonTolerance);

    // A null route removes the lead legs along with the ordinary ones.
    composer->setRoute(nullptr);
    EXPECT_EQ(composer->legs()->count(), 0u);
    EXPECT_EQ(composer->leadInLeg(), nullptr);
    EXPECT_EQ(composer->leadOutLeg(), nullptr);
}

TEST_F(ElevationComposerTest, ScaleStepsAreAtLeast24PixelsApart)
{
    struct Case {
        double heightFactor, verticalScale;
        unsigned step;
    } cases[] = {{1, 0.2048, 500}, {3.2808399, 0.2048, 1000}, {1, 0.01, 4000}, {3.2808399, 0.03, 4000}, {1, 1, 500}};
    // The third case, traced: at 0.01 pixels per metre, steps of 500, 1000 and 2000 are 5, 10 and
    // 20 pixels apart, and 4000 is the first to reach 24, with 40. In feet the step is divided by
    // the factor before scaling.
    for (const Case& c : cases)
        EXPECT_EQ(ElevationComposer::scaleStep(c.heightFactor, c.verticalScale), c.step) << c.verticalScale;

    // Low terrain on a 128-pixel picture keeps the first scale base: a view
    // top of 625 m, the 500 m line 102.4 pixels up.
    composer->setSize(640, 128);
    composer->setRoute(route({{6.92, 45.92}, {6.95, 45.95}}));
    std::unique_ptr<TestBitmap> metres = picture("profile-scale-metres");
    ASSERT_TRUE(metres);
    // The top lies a quarter above the scale base of 500, and 128 pixels over 625 m give 0.2048
    // pixels per metre.
    EXPECT_FLOAT_EQ(composer->viewTop(), 625);
    EXPECT_FLOAT_EQ(composer->verticalScale(), 0.2048f);
    // Height 102.4 falls in row 127 - 102 = 25 of the file. Six rows less is six pixels higher in
    // the picture, clear of the line.
    EXPECT_TRUE(whiteish(metres->at(320, row(102.4)))) << metres->at(320, row(102.4));
    EXPECT_FALSE(whiteish(metres->at(320, row(102.4) - 6))) << metres->at(320, row(102.4) - 6);

    setSetting("heightUnit", 0);
    // Asking for the current size is ignored, so the detour through 127 is what forces a new
    // drawing with the new unit.
    composer->setSize(640, 127);
    composer->setSize(640, 128);
    std::unique_ptr<TestBitmap> feet = picture("profile-scale-feet");
    ASSERT_TRUE(feet);
    const double y = 1000 / 3.2808399 * 0.2048;
    EXPECT_NEAR(y, 62.4, 0.1);
    EXPECT_TRUE(whiteish(feet->at(320, row(y)))) << feet->at(320, row(y));
    // The lines now sit at 1000 ft (62.4 pixels) and 2000 ft (124.8), so nothing is left at the
    // old 500 m line.
    EXPECT_FALSE(whiteish(feet->at(320, row(102.4)))) << feet->at(320, row(102.4));
}

TEST_F(ElevationComposerTest, TheScaleBaseFollowsHeightsUpAtOnceAndDownStepByStep)
{
    // The planned altitude of 2000 m lifts the base from its initial 500 in a single drawing.
    composer->setRoute(route({{7.0, 46.0}, {7.01, 46.01}}, 2000));
    composer->image();
    EXPECT_FLOAT_EQ(composer->scaleBase(), 2000);
    // Off the package: no terrain, only the planned 100 m.
    composer->setRoute(route({{5.0, 45.0}, {5.01, 45.01}}, 100));
    float expected = 2000;
    for (int drawing = 0; drawing < 15; ++drawing) {
        // The base moves at most one step per drawing, so each round must drop the picture;
        // setting the aircraft picture does that even when it is null again.
        composer->setAircraftImage(nullptr);
        composer->image();
        // The base shrinks by a factor of 1.25 while half of it still exceeds the 100 m needed.
        // From 2000 this takes eleven drawings: 214.7 halves to 107 and shrinks once more, 171.8
        // halves to 86 and stays. The last four rounds check that it no longer moves.
        if (expected * 0.5f > 100)
            expected /= 1.25f;
        EXPECT_FLOAT_EQ(composer->scaleBase(), expected) << drawing;
    }
    EXPECT_NEAR(composer->scaleBase(), 171.8, 0.05);
    EXPECT_TRUE(composer->missingData());
}

// The picture over the ramp: terrain under the profile, sky above, the
// aircraft's line and the dimmed stretch behind it, the airspace band at its
// limits and the warning where a leg runs off the package.
TEST_F(ElevationComposerTest, ThePictureShowsTerrainAircraftBandsAndWarnings)
{
    setSetting("airspacesOnElevation", 1);
    const std::vector<Corner> zone = boxOutline(7.1, 46.1, 7.2, 46.2);
    {
        auto* zones = BaseObject::autorelease(new BaseArray());
        // The limits are 1000 ft and 6500 ft, which are the 304.8 m and 1981.2 m looked for below.
        zones->addObject(profileAirspace("band", zone, "1000", "FL 65"));
        composer->setAirspacesSource(sourceWith(zones).get());
    }
    composer->setSize(640, 128);
    composer->setAircraftImage(aircraftPicture());
    composer->setAltitude(2200);
    composer->setRoute(route({{7.0, 46.0}, {7.3, 46.3}}));
    std::unique_ptr<TestBitmap> shown = picture("profile-composer-metres");
    ASSERT_TRUE(shown);
    ASSERT_FALSE(composer->missingData());

    const double v = composer->verticalScale(), h = composer->horizontalScale();
    ElevationLeg* leg = static_cast<ElevationLeg*>(composer->legs()->objectAtIndex(0));
    // Terrain: a column in the middle of the leg, a few pixels under and over
    // the ground there.
    const double mid = composer->aircraftX() + h * leg->length() / 2;
    const double ground = terrain(7.15, 46.15) * v;
    EXPECT_TRUE(greenish(shown->at(static_cast<int>(mid), row(ground - 4)))) << shown->at(static_cast<int>(mid), row(ground - 4));
    EXPECT_FALSE(greenish(shown->at(static_cast<int>(mid), row(ground + 6))));
    // The altitude line, dashed red, and the dim strip behind the aircraft.
    int red = 0;
    for (int x = static_cast<int>(composer->aircraftX()) + 30; x < 600; ++x)
        red += reddish(shown->at(x, row(2200 * v)));
    EXPECT_GT(red, 200);
    // The loop covers 570 minus the aircraft's column, ten more than this bound, so an unbroken
    // line would fail: the dashes need their gaps.
    EXPECT_LT(red, 560 - static_cast<int>(composer->aircraftX()));

    // Without the aircraft the strip behind it is lighter.
    composer->setAltitude(kNone);
    std::unique_ptr<TestBitmap> plain = picture("profile-composer-no-aircraft");
    // Column 4 lies in the lead-in, behind the aircraft, and a height of 100 pixels is above the
    // terrain. The two pictures differ only in the altitude set.
    const Rgba dim = shown->at(4, row(100)), light = plain->at(4, row(100));
    EXPECT_LT(dim.r + dim.g + dim.b + 60, light.r + light.g + light.b) << dim << " " << light;

    // The band: its outline at 1000 ft and FL 65 where the leg crosses the box.
    BaseArray* bands = leg->airspaces()->bands();
    ASSERT_EQ(bands->count(), 1u);
    auto* band = static_cast<BaseDictionary*>(bands->objectAtIndex(0));
    const double bandMiddle = composer->aircraftX() +
                              h * leg->length() *
                                  (band->doubleForCStringKey("startFactor", 0) + band->doubleForCStringKey("endFactor", 0)) / 2;
    // Both pictures compared below lack the aircraft, so the differences come from the airspaces
    // alone.
    setSetting("airspacesOnElevation", 0);
    std::unique_ptr<TestBitmap> without = picture("profile-composer-no-airspaces");
    for (double limit : {1981.2, 304.8}) {
        const int x = static_cast<int>(bandMiddle), y = row(limit * v);
        EXPECT_NE(plain->at(x, y), without->at(x, y)) << limit;
    }
    // Halfway between the limits nothing changes: here the band shows as an outline, without a
    // fill.
    const int between = row((1981.2 + 304.8) / 2 * v);
    EXPECT_EQ(plain->at(static_cast<int>(bandMiddle), between), without->at(static_cast<int>(bandMiddle), between));

    // A leg off the package: the red warning in the middle.
    composer->setRoute(route({{7.5, 46.6}, {7.9, 46.9}}));
    std::unique_ptr<TestBitmap> warned = picture("profile-composer-missing-data");
    EXPECT_TRUE(composer->missingData());
    // Counts red around the middle row, 64. The altitude is still kNone, so no red altitude line
    // can add to it.
    int warning = 0;
    for (int x = 100; x < 540; ++x)
        for (int y = 50; y < 78; ++y)
            warning += reddish(warned->at(x, y));
    EXPECT_GT(warning, 100);
}

TEST_F(ElevationComposerTest, WithoutARouteTheScaleAndNoMaximumShow)
{
    composer->setSize(640, 128);
    composer->setAircraftImage(aircraftPicture());
    composer->setAltitude(300);
    std::unique_ptr<TestBitmap> empty = picture("profile-composer-empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(composer->maximumTerrain(), kNone);
    // Without legs the length reads 1, not 0, and with no lead-in the aircraft's position is 0
    // even though an altitude is set.
    EXPECT_DOUBLE_EQ(composer->totalLength(), 1);
    EXPECT_EQ(composer->aircraftX(), 0);
    EXPECT_FALSE(composer->missingData());
    // Labels at the bottom right ("Max n/a") and the top right (the length).
    int bottomRight = 0, topRight = 0;
    for (int x = 560; x < 640; ++x)
        for (int y = 0; y < 16; ++y) {
            // Row 0 is the top of the file, so y counts down from the top edge here and up from
            // the bottom edge in the next line.
            topRight += whiteish(empty->at(x, y));
            bottomRight += whiteish(empty->at(x, 127 - y));
        }
    EXPECT_GT(bottomRight, 20);
    EXPECT_GT(topRight, 20);
}

// A band over the ground: its lower edge, a thousand samples drawn with the
// few corners that keep it within half a pixel, follows the terrain across
// the band, and the ground under it shows as without bands.
TEST_F(ElevationComposerTest, ABandsGroundLimitFollowsTheTerrainInThePicture)
{
    setSetting("airspacesOnElevation", 1);
    {
        auto* zones = BaseObject::autorelease(new BaseArray());
        // The lower limit is 1000 ft above ground, so the edge runs 304.8 m over the terrain
        // instead of at a fixed height.
        zones->addObject(profileAirspace("low", boxOutline(7.05, 46.05, 7.25, 46.25), "1000 AGL", "FL 65"));
        composer->setAirspacesSource(sourceWith(zones).get());
    }
    composer->setSize(640, 128);
    const Corner from {7.0, 46.0}, to {7.3, 46.3};
    composer->setRoute(route({from, to}));
    std::unique_ptr<TestBitmap> banded = picture("profile-composer-ground-band");
    setSetting("airspacesOnElevation", 0);
    std::unique_ptr<TestBitmap> without = picture("profile-composer-ground-band-off");
    ASSERT_TRUE(banded && without);

    const double v = composer->verticalScale(), h = composer->horizontalScale();
    auto* leg = static_cast<ElevationLeg*>(composer->legs()->objectAtIndex(0));
    // The leg still has its bands although the setting is now off; the setting decides whether
    // they are drawn.
    auto* band = static_cast<BaseDictionary*>(leg->airspaces()->bands()->objectAtIndex(0));
    const double start = band->doubleForCStringKey("startFactor", 0), end = band->doubleForCStringKey("endFactor", 0);
    int columns = 0;
    // Keeps a margin of 0.05 from both ends, away from the band's vertical sides.
    for (double f = start + 0.05; f < end - 0.05; f += 0.05, ++columns) {
        const int x = static_cast<int>(composer->aircraftX() + h * leg->length() * f);
        const BasePoint at = GeoUtilities::intermediatePoint(from.longitude, from.latitude, to.longitude, to.latitude, f);
        const double edge = (terrain(at.x, at.y) + 304.8) * v;
        // Just over the edge, where no scale line is drawn over the band.
        bool shown = false;
        // One differing pixel within four rows over the computed edge is enough, which leaves room
        // for rounding and for the simplified line.
        for (int above = 1; above <= 4; ++above)
            shown = shown || banded->at(x, row(edge + above)) != without->at(x, row(edge + above));
        EXPECT_TRUE(shown) << "the edge at " << f;
        EXPECT_EQ(banded->at(x, row(edge - 4)), without->at(x, row(edge - 4))) << "under the edge at " << f;
    }
    // Makes sure the loop really checked something; a band too narrow for the margins would
    // otherwise pass unseen.
    EXPECT_GT(columns, 5);
}

TEST(MakeElevationWaypointTest, WritesTheNumbersAsTexts)
{
    // This test has no fixture, and the record is pool-owned, so it needs a pool of its own that
    // lives to the end.
    BaseAutoreleasePool pool;
    BaseDictionary* waypoint = makeElevationWaypoint(BaseString::fromLiteral("LFMN"), 7.2, 43.65, 1500, 4);
    EXPECT_STREQ(waypoint->stringForCStringKey("waypoint_id", nullptr)->cString(), "LFMN");
    // "%f" writes six decimals, so finer differences in a coordinate are lost in the record; one
    // millionth of a degree of latitude is about 11 cm.
    EXPECT_STREQ(waypoint->stringForCStringKey("waypoint_longitude", nullptr)->cString(), "7.200000");
    EXPECT_STREQ(waypoint->stringForCStringKey("waypoint_latitude", nullptr)->cString(), "43.650000");
    EXPECT_STREQ(waypoint->stringForCStringKey("planned_altitude", nullptr)->cString(), "1500.000000");
    EXPECT_STREQ(waypoint->stringForCStringKey("waypoint_type", nullptr)->cString(), "4");
    // The text is converted back when a number is requested.
    EXPECT_DOUBLE_EQ(waypoint->doubleForCStringKey("waypoint_latitude", 0), 43.65);
}

}  // namespace
