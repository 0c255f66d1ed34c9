// The map view's panels, night look and hooks: its panel actions forward to
// its panels controller over the map's state, night dims the tiles only,
// and while its screen is hidden nothing is drawn.
#include <gtest/gtest.h>

#include "app/map/MapPanelsController.h"
#include "app/map/MapViewTestSupport.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

namespace {

class GPSViewPanelsTest : public MapViewTest {
protected:
    GPSViewPanelsTest()
    {
        host = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
        harness.window()->addSubview(host);
        host->addSubview(map);
    }
    ~GPSViewPanelsTest() override
    {
        map->removeFromSuperview();
        host->removeFromSuperview();
    }
    static UIButton* button(UIView* panel, long tag) { return dynamic_cast<UIButton*>(panel->viewWithTag(tag)); }

    Ref<UIView> host;
};

TEST_F(GPSViewPanelsTest, TheViewForwardsItsPanelsAndDimsOnlyTheTilesAtNight)
{
    map->setFilteredMask(0xffffffff);
    EXPECT_EQ(map->filteredMask(), 0x1ffffffeu);
    EXPECT_EQ(map->state()->filteredMask(), 0x1ffffffeu);

    map->waypointsPanel(nullptr);
    UIView* panel = map->panels().waypointSettingsView();
    ASSERT_EQ(panel->superview(), host.get());
    EXPECT_EQ(CGRectGetMidX(panel->frame()), 384) << "centred over the map's parent";
    ASSERT_TRUE(UIDriver::tap(button(panel, MapPanelsController::kNightTag)));
    EXPECT_TRUE(map->nightMode());
    EXPECT_FLOAT_EQ(map->terrainLayer()->opacity(), 0.5f);
    EXPECT_FLOAT_EQ(map->overlayLayer()->opacity(), 1.0f);
    map->toggleNightMode(nullptr);
    EXPECT_FALSE(map->nightMode());
    EXPECT_FLOAT_EQ(map->terrainLayer()->opacity(), 1.0f);
    map->setOverlaySettings(nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
}

TEST_F(GPSViewPanelsTest, NothingIsDrawnBetweenCleaningAndSettingUpTheLayers)
{
    map->cleanCachedData();
    EXPECT_TRUE(map->disableEvents());
    // Drawn once, so that a new request would show.
    CGContextRef sink = CGBitmapContextCreate(nullptr, 1, 1, 8, 4, nullptr, kCGImageAlphaPremultipliedFirst);
    map->overlayLayer()->renderInContext(sink);
    CGContextRelease(sink);
    ASSERT_FALSE(map->overlayLayer()->needsDisplay());
    map->state()->setWidgetMask(5);
    EXPECT_FALSE(map->overlayLayer()->needsDisplay());
    map->setupLayers();
    EXPECT_FALSE(map->disableEvents());
    map->state()->setNightMode(true);
    EXPECT_TRUE(map->overlayLayer()->needsDisplay());
}

TEST_F(GPSViewPanelsTest, TheCrosshairReadsTheCentreAndMakesItTheTarget)
{
    map->setCurrentPan(7.5, 46.25);
    map->enableAddPointMode();
    ASSERT_TRUE(map->addPointMode());
    UIView* readOut = map->crosshair().coordinatesView();
    EXPECT_EQ(readOut->superview(), host.get());
    EXPECT_EQ(readOut->frame(), CGRectMake(0, 0, 320, 45));
    EXPECT_EQ(textOf(map->crosshair().longitudeLabel()->text()), manager()->formattedCoordinates(7.5, true));
    EXPECT_EQ(textOf(map->crosshair().latitudeLabel()->text()), manager()->formattedCoordinates(46.25, false));

    // The cross is drawn over the map, in blue through its middle.
    map->scaleAndInfoLayer()->setNeedsDisplay();
    const std::unique_ptr<TestBitmap> shot = harness.snapshot("map-crosshair.png", host.get());
    ASSERT_NE(shot, nullptr);
    const auto blue = [](Rgba p) { return p.b > 200 && p.r < 60 && p.g < 60; };
    EXPECT_TRUE(blue(shot->at(384, 300))) << "vertical line";
    EXPECT_TRUE(blue(shot->at(200, 512))) << "horizontal line";

    map->setArbitraryWaypoint(nullptr);
    EXPECT_FALSE(map->addPointMode());
    EXPECT_EQ(readOut->superview(), nullptr);
    ASSERT_NE(map->state()->target().waypoint, nullptr);
    EXPECT_DOUBLE_EQ(map->state()->target().referenceLongitude, 7.5);
    EXPECT_DOUBLE_EQ(map->state()->target().referenceLatitude, 46.25);
}

}  // namespace
