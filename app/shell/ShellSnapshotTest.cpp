// Writes the settings screen, a unit picker, the runway filter and the
// instrument layout editor into the build folder's "snapshots", for a person
// to look at, and probes the colours that carry meaning.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/shell/InstrumentsLayoutTestSupport.h"
#include "app/shell/MultivaluesSettingController.h"
#include "app/shell/RunwayFilterController.h"
#include "app/shell/SettingsController.h"
#include "app/shell/ShellScreensTestSupport.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

// Each test pushes a screen and writes its picture through the base fixture, and the colour probes
// then read that written file, so they check the same picture a person opens.
class ShellSnapshotTest : public ShellScreenTest {
protected:
    // Returns the picture read back from disk. A failed snapshot is only recorded here and does
    // not stop the test, so callers assert on the result before they go on.
    Ref<UIImage> write(const std::string& name)
    {
        EXPECT_TRUE(harness_.snapshot(name));
        return UIImage::imageWithContentsOfFile(SnapshotFolder::path(name));
    }

    // A point near the left end of a row, in the window, where the row's
    // background shows.
    CGPoint rowPoint(UITableView* table, long row) const
    {
        // The row's rectangle is in the table's coordinates, while pixels are looked up in the
        // window's, hence the conversion.
        const CGRect cell = table->rectForRowAtIndexPath(path(0, row).get());
        return table->convertPointToView({cell.origin.x + 4, CGRectGetMidY(cell)}, harness_.window());
    }
};

// Components run from 0 to 1 and are scaled to 255; each channel must be less than 4 steps away.
// For 0.8 the target is 204, so 201 to 207 pass and 200 fails.
bool near(Rgba pixel, double red, double green, double blue)
{
    auto close = [](uint8_t channel, double value) { return std::abs(channel - value * 255) < 4; };
    return close(pixel.r, red) && close(pixel.g, green) && close(pixel.b, blue);
}

Rgba at(const ViewPixels& pixels, CGPoint point)
{
    return pixels.at(static_cast<int>(point.x), static_cast<int>(point.y));
}

TEST_F(ShellSnapshotTest, SettingsScreenAndAUnitPicker)
{
    // Stored before the screen is made, so the value is there whenever the screen reads it.
    store(SettingsController::kUnitsKey, 1);
    auto settings = makeRef<SettingsController>();
    push(settings);
    ASSERT_NE(write("shell-settings.png"), nullptr);

    UIDriver::selectRow(settings->tableView(), 0, 0);
    auto* picker = dynamic_cast<MultivaluesSettingController*>(navigation_->topViewController());
    ASSERT_NE(picker, nullptr);
    Ref<UIImage> image = write("shell-picker.png");
    ASSERT_NE(image, nullptr);
    ViewPixels pixels(image.get());
    // Odd rows lavender, even rows white.
    EXPECT_TRUE(near(at(pixels, rowPoint(picker->tableView(), 1)), 0.8, 0.8, 1.0));
    EXPECT_TRUE(near(at(pixels, rowPoint(picker->tableView(), 0)), 1.0, 1.0, 1.0));
    leave();
}

TEST_F(ShellSnapshotTest, RunwayFilter)
{
    store(SettingsController::kRunwaysFilterKey, 4);
    store(SettingsController::kPavedRunwayOnlyKey, 1);
    push(makeRef<RunwayFilterController>());
    ASSERT_NE(write("shell-runway-filter.png"), nullptr);
    leave();
}

TEST_F(ShellSnapshotTest, LayoutEditorOnPhoneAndTablet)
{
    for (const bool tablet : {false, true}) {
        useDevice(tablet ? UIDeviceProfile::tablet() : UIDeviceProfile::tallPhone());
        FakeInstrumentRegistry registry({"HSI", "VOR", "ADF", "Speed", "Configuration"}, {"Variometer"});
        InstrumentsLayoutController* editor = InstrumentsLayoutController::sharedController();
        push(Ref<UIViewController>(editor));
        Ref<UIImage> image = write(tablet ? "shell-layout-editor-tablet.png" : "shell-layout-editor-phone.png");
        ASSERT_NE(image, nullptr);
        ViewPixels pixels(image.get());
        // Of the five rows the phone must highlight 0 to 3 and the tablet 0 and 1. The comparison
        // works both ways: a highlighted row past the limit fails too.
        const long highlighted = tablet ? 2 : 4;
        for (long row = 0; row < 5; ++row)
            EXPECT_EQ(near(at(pixels, rowPoint(editor->tableView(), row)), 1.0, 0.78, 0.29), row < highlighted)
                << (tablet ? "tablet" : "phone") << " row " << row;
        leave();
    }
}

}  // namespace
