// The map view's panels, night look and hooks: its panel actions forward to
// its panels controller over the map's state, night dims the tiles only,
// and while its screen is hidden nothing is drawn.
#include <gtest/gtest.h>

#include "app/map/MapPanelsController.h"
#include "app/map/MapViewTestSupport.h"
#include "platform/ui/UIButton.h"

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

}  // namespace
