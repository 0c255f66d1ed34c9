// Writes pictures of the shell's widgets into the build folder's "snapshots",
// for a person to look at: the striped banner, the gradient buttons in both
// states, the count badge, and a screen under the brightness overlay at
// several levels, and a form cell in each of its states.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/ui/BadgeImage.h"
#include "kit/ui/GradientButton.h"
#include "kit/ui/UITextInputCell.h"
#include "kit/ui/UINoEventView.h"
#include "kit/ui/VectorStripedView.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewSnapshot.h"
#include "platform/ui/UIWindow.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"

namespace {

Ref<NSString> text(const char* utf8) { return NSString::stringWithUTF8String(utf8); }

class WidgetSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(PELINDOR_SNAPSHOT_DIR); }
    void TearDown() override
    {
        UINoEventView::sharedView()->setBrightness(1);
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }
    void write(UIView* view, const std::string& name)
    {
        EXPECT_TRUE(UIViewSnapshot::writePNG(view, std::string(PELINDOR_SNAPSHOT_DIR) + "/" + name, 2));
    }

    TemporaryDevice device;
    Ref<UIWindow> window;
};

TEST_F(WidgetSnapshotTest, Widgets)
{
    BaseAutoreleasePool pool;
    auto sheet = makeRef<UIView>(CGRectMake(0, 0, 320, 250));
    sheet->setBackgroundColor(UIColor::whiteColor());
    auto banner = makeRef<VectorStripedView>(CGRectMake(0, 10, 320, 24));
    banner->setDisplayText(text("NOT FOR NAVIGATION"));
    sheet->addSubview(banner);
    sheet->addSubview(makeRef<VectorStripedView>(CGRectMake(0, 40, 320, 12)));
    for (int type = 0; type < 2; ++type)
        for (bool highlighted : {false, true}) {
            auto button = makeRef<GradientButton>(CGRectMake(10 + 155 * type, highlighted ? 120 : 65, 145, 44));
            button->setGradientType(type);
            button->setTitle(text(highlighted ? "Pressed" : type == 0 ? "Delete" : "Activate"), UIControlStateNormal);
            button->setHighlighted(highlighted);
            sheet->addSubview(button);
        }
    auto* badge = new BadgeImage(BaseString::stringWithFormat("%i %s", 3, "Updates"), 14, nullptr, true);
    auto badgeView = makeRef<UIImageView>(UIImage::imageWithCGImage(badge->cgImage()));
    BaseObject::release(badge);
    badgeView->setFrame({{10, 185}, badgeView->image()->size()});
    sheet->addSubview(badgeView);
    write(sheet.get(), "kit-widgets.png");
}

TEST_F(WidgetSnapshotTest, BrightnessOverlayLevels)
{
    UIDeviceProfile profile = UIDeviceProfile::phone();
    profile.brightnessControl = false;
    UIDevice::currentDevice()->setProfile(profile);
    window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::colorWithRed(0.55, 0.75, 0.95, 1));
    auto label = makeRef<UILabel>(CGRectMake(20, 200, 280, 40));
    label->setText(text("Moving map"));
    label->setTextAlignment(NSTextAlignmentCenter);
    window->addSubview(label);
    window->makeKeyAndVisible();
    for (float level : {1.0f, 0.7f, 0.4f, 0.1f}) {
        UINoEventView::sharedView()->setBrightness(level);
        write(window.get(), "kit-brightness-" + std::to_string(static_cast<int>(level * 100 + 0.5f)) + ".png");
    }
}

// Empty with its placeholder, filled and valid, invalid, being edited, with
// a unit and a picture, and with its hint shown.
TEST_F(WidgetSnapshotTest, FormCellStates)
{
    window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::colorWithRed(0.94, 0.94, 0.96, 1));
    window->makeKeyAndVisible();
    const char* captions[] = {"Callsign", "Speed", "Route", "Remarks", "Fuel", "Level"};
    std::vector<Ref<UITextInputCell>> cells;
    for (std::size_t i = 0; i < 6; ++i) {
        auto cell = makeRef<UITextInputCell>("form");
        cell->setFrame(CGRectMake(0, 20 + 52 * static_cast<double>(i), 320, 44));
        cell->label()->setText(text(captions[i]));
        cell->textField()->setPlaceholder(text("required"));
        window->addSubview(cell);
        cells.push_back(cell);
    }
    cells[1]->setInput(NSNumber::numberWithDouble(1234.5));
    cells[2]->setInput(text("EDDF DCT"));
    cells[2]->setBackgroundColor(cells[2]->invalidInputBgColor());
    cells[2]->textField()->adjustTextColor(false);
    cells[3]->setInput(text("VFR"));
    cells[4]->setInput(NSNumber::numberWithDouble(68));
    cells[4]->postfix()->setText(text("l"));
    cells[4]->cellImage()->setImage(UIViewSnapshot::imageOfView(makeRef<VectorStripedView>(CGRectMake(0, 0, 30, 30)).get(), 1));
    cells[5]->setInput(text("FL065"));
    cells[5]->setHintText(text("Flight level or altitude"));
    for (const auto& cell : cells)
        cell->layoutIfNeeded();
    ASSERT_TRUE(UIDriver::tap(cells[5]->info()));
    ASSERT_TRUE(UIDriver::tap(cells[3]->textField()));
    write(window.get(), "kit-form-cells.png");
    cells[3]->textField()->resignFirstResponder();
}

}  // namespace
