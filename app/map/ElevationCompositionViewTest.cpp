/*
 * Tests the elevation profile strip at two levels. The first fixture works on the shared view and
 * checks its size, its parent, the leg, title and edit flag it stores, and that another view can
 * take its place. The second builds a profile of its own over terrain of known heights, feeds it
 * scripted fixes through fly(), refreshes it directly or through its timer, and reads the
 * resulting leg, altitude and terrain back from the composer. One test adds threads that hold the
 * elevation lock and unload the packages; the last one probes pixels of the drawn strip.
 */
#include "app/map/ElevationCompositionView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/instruments/InstrumentTestSupport.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/testing/OwnServicesContext.h"
#include "app/terrain/ElevationManager.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/profile/ElevationComposer.h"
#include "pelindor/profile/ElevationLeg.h"
#include "pelindor/maprender/MapRenderTestSupport.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIDriver.h"
#include "qlx/core/BaseArray.h"
#include "qlx/document/BaseUserDefaults.h"

namespace {

// Holds the identifier alone, which is enough for tests that store a leg's end and read it back;
// place() further down adds the coordinates from which a leg can be computed.
Ref<NSDictionary> waypoint(const char* identifier)
{
    Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(1);
    w->setObject(NSString::stringWithUTF8String(identifier), NSString::stringWithUTF8String("waypoint_id"));
    return w;
}

class ElevationCompositionViewTest : public testing::Test {
protected:
    // The shared view outlives a single test, so it is dropped here; otherwise the waypoints,
    // title or parent left by one test would show up in the next.
    ~ElevationCompositionViewTest() override { ElevationCompositionView::setSharedView(nullptr); }
    ScreenHarness harness;
};

TEST_F(ElevationCompositionViewTest, TheProfileIsAStripOfTheDevicesHeight)
{
    struct Case {
        const char* device;
        UIDeviceProfile profile;
        double height;
    };
    for (const Case& c : {Case {"phone", UIDeviceProfile::phone(), 60}, Case {"tablet", UIDeviceProfile::tablet(), 120}}) {
        SCOPED_TRACE(c.device);
        harness.useDevice(c.profile);
        // Dropping the shared view after the switch makes the next sharedView() call build one for
        // the new device, instead of returning the one from the pass before.
        ElevationCompositionView::setSharedView(nullptr);
        ElevationCompositionView* shared = ElevationCompositionView::sharedView();
        EXPECT_EQ(shared->frame(), CGRectMake(0, 0, 320, c.height));
        EXPECT_EQ(ElevationCompositionView::sharedView(), shared) << "one profile until another is set";
    }
}

TEST_F(ElevationCompositionViewTest, ItIsDisplayedWhileItHasAParent)
{
    EXPECT_FALSE(ElevationCompositionView::isDisplayed());
    // This parent is not put in a window, so having a superview is enough to count as displayed.
    auto screen = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
    screen->addSubview(Ref<UIView>(ElevationCompositionView::sharedView()));
    EXPECT_TRUE(ElevationCompositionView::isDisplayed());
    ElevationCompositionView::sharedView()->removeFromSuperview();
    EXPECT_FALSE(ElevationCompositionView::isDisplayed());
}

TEST_F(ElevationCompositionViewTest, ItKeepsTheLegTheTitleAndTheEditFlagItIsGiven)
{
    ElevationCompositionView* profile = ElevationCompositionView::sharedView();
    profile->setWp1(waypoint("LFMN"));
    profile->setWp2(waypoint("LFMD"));
    profile->setTitle(NSString::stringWithUTF8String("LFMN - LFMD"));
    profile->setEditMode(true);
    // None of these three calls may disturb what was set above, even though the profile has no
    // parent and the waypoints carry no coordinates.
    profile->recacheValues();
    profile->refreshView(nullptr);
    profile->loadPlaneImage();
    ASSERT_NE(profile->wp1(), nullptr);
    ASSERT_NE(profile->wp2(), nullptr);
    EXPECT_EQ(dynamic_cast<NSString*>(profile->wp1()->objectForKey(NSString::stringWithUTF8String("waypoint_id").get()).get())->text(),
              "LFMN");
    EXPECT_EQ(profile->title()->text(), "LFMN - LFMD");
    EXPECT_TRUE(profile->editMode());

    // None for both ends and the title: no leg.
    profile->setWp1(nullptr);
    profile->setWp2(nullptr);
    profile->setTitle(nullptr);
    profile->setEditMode(false);
    EXPECT_EQ(profile->wp1(), nullptr);
    EXPECT_EQ(profile->wp2(), nullptr);
    EXPECT_EQ(profile->title(), nullptr);
    EXPECT_FALSE(profile->editMode());
}

TEST_F(ElevationCompositionViewTest, AProfileThatDrawsTakesTheSharedPlace)
{
    // Counts refreshes instead of drawing, so the call made through sharedView() below shows that
    // the override is reached through a base class pointer.
    struct Drawing : ElevationCompositionView {
        void refreshView(NSObject*) override { ++refreshed; }
        int refreshed = 0;
    };
    auto drawing = makeRef<Drawing>();
    ElevationCompositionView::setSharedView(drawing);
    EXPECT_EQ(ElevationCompositionView::sharedView(), drawing.get());
    ElevationCompositionView::sharedView()->refreshView(nullptr);
    EXPECT_EQ(drawing->refreshed, 1);
}

// The drawing profile on a context of the test's own, over a ramp of known
// heights, on screen in the harness's window.
class DrawingProfileTest : public InstrumentTest {
protected:
    // West, south, east and north edges in degrees. The ramp starts from the south-west corner,
    // and the positions set in these tests lie inside the box.
    static constexpr double kArea[4] = {6.4, 46.3, 7.2, 46.9};

    DrawingProfileTest()
    {
        // The unit lives in the standard defaults, which outlast this fixture, so it is set to 1,
        // metres, here and put back to 0, feet, in the destructor.
        setHeightUnit(1);
        folders.install(TerrainFoldersTestSupport::elevationPackage(
            "STRIP", kArea, RampSurface(200, 6.4, 46.3, 1500, 1000)));
        sampler = adoptRef(new ElevationSampler(1));
        profile = makeRef<ElevationCompositionView>(services.context, sampler.get());
        profile->setFrame(CGRectMake(0, 0, 320, 60));
        harness.window()->addSubview(Ref<UIView>(profile.get()));
    }
    ~DrawingProfileTest() override
    {
        // The destructor's body runs before the members go, so the profile leaves the window while
        // the sampler and the context it was built with still exist.
        profile->removeFromSuperview();
        setHeightUnit(0);
    }
    static void setHeightUnit(int unit)
    {
        BaseUserDefaults::standardUserDefaults(1)->setIntegerForKey(unit, BaseString::fromLiteral("heightUnit"));
    }
    static Ref<NSDictionary> place(const char* identifier, double longitude, double latitude)
    {
        Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(3);
        w->setObject(NSString::stringWithUTF8String(identifier), NSString::stringWithUTF8String("waypoint_id"));
        w->setObject(NSNumber::numberWithDouble(longitude), NSString::stringWithUTF8String("waypoint_longitude"));
        w->setObject(NSNumber::numberWithDouble(latitude), NSString::stringWithUTF8String("waypoint_latitude"));
        return w;
    }
    // Two fingers `from` apart, moved to `to` apart, lifted.
    void pinch(double from, double to)
    {
        // Only the second finger moves; the first stays at x 100. pinch(40, 80) takes the second
        // from x 140 to x 180.
        UITouchSet touches = UIDriver::touchDown(profile.get(), {{100, 30}, {100 + from, 30}});
        UIDriver::touchMove(touches, profile.get(), {{100, 30}, {100 + to, 30}});
        UIDriver::touchUp(touches);
    }
    // Returns a borrowed pointer, or null when the composer has no leg. Tests compare these
    // pointers to tell whether a refresh kept the leg or replaced it.
    ElevationLeg* firstLeg() const
    {
        BaseArray* legs = profile->composer()->legs();
        return legs->count() ? static_cast<ElevationLeg*>(legs->objectAtIndex(0)) : nullptr;
    }

    // The aircraft's side views load from the committed pictures.
    BundledImages images;
    // Members are built in this order and destroyed in reverse: the services and the sampler must
    // exist before the profile that is handed both, and the profile's reference is let go first.
    OwnServicesContext services {*manager()};
    TerrainFoldersTestSupport folders;
    BaseRef<ElevationSampler> sampler;
    Ref<ElevationCompositionView> profile;
};

TEST_F(DrawingProfileTest, APinchSetsTheDistanceAheadWithinItsLimits)
{
    // The expected scale is 20 * from / to, kept within 9 and 50. Spreading 40 to 80 gives 10 and
    // closing 80 to 40 gives 40; 20 to 200 would give 2 and stops at 9, while 200 to 20 would give
    // 200 and stops at 50.
    struct Case {
        double from, to;
        float scale;
    } cases[] = {{40, 80, 10}, {80, 40, 40}, {20, 200, 9}, {200, 20, 50}, {50, 50, 20}};
    for (const Case& c : cases) {
        // To 20 NM first: from s NM with the fingers at s / 20 of their distance apart.
        pinch(100, 100 * profile->scaleValue() / 20);
        // Each case starts from the scale the one before left behind, so the reset is asserted
        // first. After the case that ends at 40, the reset spreads 100 to 200, and 40 * 100 / 200
        // is 20 again.
        ASSERT_FLOAT_EQ(profile->scaleValue(), 20);
        pinch(c.from, c.to);
        EXPECT_FLOAT_EQ(profile->scaleValue(), c.scale) << c.from << " to " << c.to;
    }
    // One finger does not pinch.
    UITouchSet one = UIDriver::touchDown(profile.get(), {{100, 30}});
    UIDriver::touchMove(one, profile.get(), {{200, 30}});
    UIDriver::touchUp(one);
    EXPECT_FLOAT_EQ(profile->scaleValue(), 20);
}

TEST_F(DrawingProfileTest, InFlightItShowsTheTerrainAheadOnTheCourse)
{
    ScriptedFix fix;
    fix.latitude = 46.5;
    fix.longitude = 6.6;
    fix.course = 60;
    fix.altitude = 1800;
    fly(fix);
    profile->refreshView(nullptr);
    ElevationLeg* leg = firstLeg();
    ASSERT_NE(leg, nullptr);
    // The leg starts at the aircraft itself and runs 9 nautical miles, 16668 m, along the course;
    // the length may be off by half a percent, about 83 m.
    EXPECT_NEAR(leg->startCoordinate().x, 6.6, 1e-6);
    EXPECT_NEAR(leg->startCoordinate().y, 46.5, 1e-6);
    EXPECT_NEAR(leg->length(), 9 * 1852, 9 * 1852 * 0.005);
    EXPECT_NEAR(leg->bearing(0), 60, 0.01);
    EXPECT_FLOAT_EQ(profile->composer()->altitude(), 1800);

    // Fingers pinched to half their distance: twice as far ahead, and a leg twice as long.
    pinch(100, 50);
    // 9 * 100 / 50 is 18. The leg read next is already the longer one without a refreshView call
    // in between, so the pinch itself recomputes it.
    ASSERT_FLOAT_EQ(profile->scaleValue(), 18);
    EXPECT_NEAR(firstLeg()->length(), 18 * 1852, 18 * 1852 * 0.005);

    // Without a fix the last picture stays.
    ElevationLeg* shown = firstLeg();
    fix.valid = false;
    fly(fix);
    profile->refreshView(nullptr);
    // The same pointer means that the leg was not rebuilt. The distance still drops to 0, so it
    // does not describe the leg that stays on screen.
    EXPECT_EQ(firstLeg(), shown);
    EXPECT_EQ(profile->distanceInNM(), 0);

    // Off screen nothing is refreshed.
    fix.valid = true;
    fly(fix);
    // The fix is valid again, so the missing parent is what keeps the old leg here.
    profile->removeFromSuperview();
    profile->refreshView(nullptr);
    EXPECT_EQ(firstLeg(), shown);
}

TEST_F(DrawingProfileTest, EditModeComputesTheLegOnceAndLeavingItEmptiesTheProfile)
{
    profile->setWp1(place("LSGG", 6.6, 46.4));
    profile->setWp2(place("LSGS", 7.0, 46.7));
    profile->setTitle(NSString::stringWithUTF8String("LSGG - LSGS"));
    profile->setEditMode(true);
    profile->refreshView(nullptr);
    ElevationLeg* leg = firstLeg();
    ASSERT_NE(leg, nullptr);
    // In edit mode distanceInNM reads kLegHandedOver once the leg between the two waypoints has
    // been computed, and the next refresh leaves that leg alone.
    EXPECT_EQ(profile->distanceInNM(), ElevationCompositionView::kLegHandedOver);
    EXPECT_NEAR(leg->endCoordinate().x, 7.0, 1e-9);
    EXPECT_NEAR(leg->endCoordinate().y, 46.7, 1e-9);
    profile->refreshView(nullptr);
    EXPECT_EQ(firstLeg(), leg) << "a leg is computed once";
    std::unique_ptr<TestBitmap> edited = SnapshotFolder::write(profile.get(), "map-profile-strip-edit.png");
    ASSERT_TRUE(edited);

    // Edit mode is still on: clearing both ends is what empties the profile at the next refresh,
    // which removes the leg and resets the altitude to kNone and the distance to 0.
    profile->setWp1(nullptr);
    profile->setWp2(nullptr);
    profile->refreshView(nullptr);
    EXPECT_EQ(firstLeg(), nullptr);
    EXPECT_EQ(profile->composer()->altitude(), ElevationComposer::kNone);
    EXPECT_EQ(profile->distanceInNM(), 0);

    // Back in normal use the next live refresh sets an altitude again.
    profile->setEditMode(false);
    ScriptedFix fix;
    fix.altitude = 900;
    fly(fix);
    profile->refreshView(nullptr);
    EXPECT_FLOAT_EQ(profile->composer()->altitude(), 900);
}

// The store unloads the packages while a batch of queries holds the
// elevation lock, and the strip's timer fires on the main thread meanwhile:
// the unload waits for the batch, and every refresh draws either the whole
// terrain or the missing-data warning.
TEST_F(DrawingProfileTest, TheTimerRefreshesWhileABatchHoldsTheLockAndThePackagesAreUnloaded)
{
    // Built on the sampler that the profile draws from, so unloading through this manager takes
    // the terrain away from the strip too. The local name hides the fixture's manager().
    Ref<ElevationManager> manager = makeRef<ElevationManager>(sampler.get());
    ScriptedFix fix;
    fix.latitude = 46.5;
    fix.longitude = 6.6;
    fix.course = 60;
    fix.altitude = 1800;
    fly(fix);
    NSTimer* timer = profile->refreshTimer();
    ASSERT_NE(timer, nullptr);
    ElevationComposer* composer = profile->composer();
    // Passing the timer its own fire date makes it due at once, so the strip refreshes on this
    // thread without waiting for the clock.
    auto refresh = [&] {
        ASSERT_TRUE(timer->fireIfDue(timer->fireDate()));
        ASSERT_NE(composer->image(), nullptr);
    };
    // Gives up after 30 seconds, so a thread that never raises its flag fails the test instead of
    // hanging it.
    auto waitFor = [](const std::atomic<bool>& flag) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!flag && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return flag.load();
    };
    refresh();
    ASSERT_FALSE(composer->missingData());
    // The reference for the whole terrain: later refreshes must reach exactly this height, so a
    // picture drawn from part of the data does not pass.
    const double highest = composer->maximumTerrain();
    ASSERT_GT(highest, 200);

    std::atomic<bool> holding {false}, finish {false}, unloadStarted {false}, unloaded {false};
    std::atomic<int> unanswered {0};
    // Takes the lock once around all its queries. It runs until finish is set, and for at least
    // 100 rounds even if that happens early; the longitudes cycle from 6.6 to 6.699, inside the
    // package, so each query should find a height.
    std::thread batch([&] {
        Ref<NSLock> lock = manager->elevationLock();
        lock->lock();
        holding = true;
        for (int i = 0; !finish || i < 100; ++i)
            if (manager->getElevationAtLon(6.6 + 0.001 * (i % 100), 46.5) == ElevationSampler::kNoElevation)
                ++unanswered;
        lock->unlock();
    });
    ASSERT_TRUE(waitFor(holding));
    // The batch lets go of the lock only after this thread sets finish further down, so a refresh
    // that waited for the lock would never return from here.
    refresh();
    EXPECT_FALSE(composer->missingData());
    EXPECT_EQ(composer->maximumTerrain(), highest);

    // The first flag is raised before the call because the call is expected to block; the second
    // is raised after it and must stay false while the batch runs.
    std::thread unloader([&] {
        unloadStarted = true;
        manager->unloadPackages();
        unloaded = true;
    });
    ASSERT_TRUE(waitFor(unloadStarted));
    refresh();
    EXPECT_FALSE(unloaded) << "the unload waits for the batch";
    EXPECT_FALSE(composer->missingData());
    EXPECT_EQ(composer->maximumTerrain(), highest);

    // The batch lets go: the unload and a refresh run side by side.
    finish = true;
    refresh();
    // Either outcome is allowed while the unload is under way, but a picture without the warning
    // must show the full height: a half-unloaded terrain may not pass as complete.
    if (!composer->missingData())
        EXPECT_EQ(composer->maximumTerrain(), highest);
    // Both threads end before the counter is judged, and the finished unload makes the next
    // refresh certain to find no packages.
    batch.join();
    unloader.join();
    EXPECT_EQ(unanswered, 0) << "the batch saw the packages to its end";

    refresh();
    EXPECT_TRUE(composer->missingData());
    // Loading the packages again is enough for the same profile and composer to recover, down to
    // the same highest terrain.
    manager->reload();
    refresh();
    EXPECT_FALSE(composer->missingData());
    EXPECT_EQ(composer->maximumTerrain(), highest);
}

// The strip as a person sees it, in metres and in feet, flying towards the
// ramp's high corner.
TEST_F(DrawingProfileTest, SnapshotsOfTheStrip)
{
    harness.useDevice(UIDeviceProfile::tablet());
    // The constructor added the strip before the device was chosen, so it is added again to the
    // window the harness has now, and then given the tablet's width and height.
    harness.window()->addSubview(Ref<UIView>(profile.get()));
    profile->setFrame(CGRectMake(0, 0, 768, 120));
    ScriptedFix fix;
    fix.latitude = 46.45;
    fix.longitude = 6.5;
    fix.course = 45;
    fix.altitude = 1600;
    fly(fix);
    profile->refreshView(nullptr);
    for (int unit : {1, 0}) {
        setHeightUnit(unit);
        profile->composer()->setAircraftImage(nullptr);
        profile->loadPlaneImage();
        std::unique_ptr<TestBitmap> strip =
            SnapshotFolder::write(profile.get(), unit ? "map-profile-strip-metres.png" : "map-profile-strip-feet.png");
        ASSERT_TRUE(strip);
        // Terrain at the bottom left, sky at the top right.
        const PixelProbe p = strip->pixels();
        // Probes three pixels above the bottom edge in the middle, where terrain is expected:
        // green must beat red by more than 20.
        const Rgba ground = p.at(p.width() / 2, p.height() - 3);
        EXPECT_GT(ground.g, ground.r + 20) << ground;
        const Rgba sky = p.at(p.width() - 4, p.height() / 3);
        EXPECT_GT(sky.b, sky.g) << sky;
        // The aircraft's dashed red line at its altitude.
        EXPECT_GT(p.count(0, 0, p.width(), p.height(), [](Rgba q) { return q.r > 180 && q.g < 90 && q.b < 90; }),
                  p.width() / 3);
    }
}

}  // namespace
