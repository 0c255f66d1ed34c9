#include "app/shell/SettingsView.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/testing/SnapshotFolder.h"
#include "platform/testing/TestBitmap.h"

namespace {

// Premultiplied, as the snapshot reads back: black at 0.8; the rim's grey
// 0.85 at 0.8 over the fill (inner half) and over nothing (outer half).
constexpr Rgba kFill {0, 0, 0, 204};
constexpr Rgba kRimOverFill {173, 173, 173, 245};
constexpr Rgba kRimAlone {173, 173, 173, 204};

TEST(SettingsViewTest, APanelInsetByFifteenWithRoundedCornersAndAGreyRim)
{
    Ref<SettingsView> view = makeRef<SettingsView>(CGRectMake(0, 0, 200, 150));
    std::unique_ptr<TestBitmap> picture = SnapshotFolder::write(view.get(), "shell-settings-view.png", 1);
    ASSERT_TRUE(picture);
    const PixelProbe pixels = picture->pixels();

    struct Probe {
        const char* what;
        int x, y;
        Rgba colour;
    } probes[] = {
        {"centre", 100, 75, kFill},
        {"just inside the rim", 100, 20, kFill},
        {"rim, inner half, top", 100, 16, kRimOverFill},
        {"rim, outer half, top", 100, 13, kRimAlone},
        {"rim, inner half, left", 16, 75, kRimOverFill},
        {"rim, outer half, bottom", 100, 136, kRimAlone},
        {"rim, inner half, right", 183, 75, kRimOverFill},
        {"margin, top", 100, 10, kClear},
        {"margin, left", 5, 75, kClear},
        {"margin, right", 190, 75, kClear},
        {"margin, bottom", 100, 140, kClear},
        // A square corner would put its rim here; the rounded one leaves it.
        {"cut corner", 14, 14, kClear},
        {"cut corner, bottom right", 185, 135, kClear},
        // The rim follows the arc of radius 10.
        {"arc rim", 17, 17, kRimAlone},
        {"arc inside", 20, 20, kFill},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(nearly(pixels.at(p.x, p.y), p.colour, 6)) << p.what << ": " << pixels.at(p.x, p.y);
}

TEST(SettingsViewTest, TheShapeOfTheFirstDrawStaysWhenTheViewGrows)
{
    Ref<SettingsView> view = makeRef<SettingsView>(CGRectMake(0, 0, 200, 150));
    ASSERT_TRUE(SnapshotFolder::write(view.get(), "shell-settings-view-first.png", 1));
    view->setFrame(CGRectMake(0, 0, 320, 240));
    view->setNeedsDisplay();
    std::unique_ptr<TestBitmap> picture = SnapshotFolder::write(view.get(), "shell-settings-view-grown.png", 1);
    ASSERT_TRUE(picture);
    const PixelProbe pixels = picture->pixels();
    EXPECT_TRUE(nearly(pixels.at(100, 75), kFill, 6)) << pixels.at(100, 75);
    // Where the grown view's own panel would be, nothing is drawn.
    EXPECT_TRUE(nearly(pixels.at(250, 180), kClear, 0)) << pixels.at(250, 180);
    EXPECT_TRUE(nearly(pixels.at(100, 136), kRimAlone, 6)) << pixels.at(100, 136);
    EXPECT_EQ(pixels.coveredIn(0, 190, 320, 240), 0);
}

}  // namespace
