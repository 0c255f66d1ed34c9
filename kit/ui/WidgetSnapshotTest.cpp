// Writes pictures of the shell's widgets into the build folder's "snapshots",
// for a person to look at: the striped banner, the gradient buttons in both
// states, the count badge, and a screen under the brightness overlay at
// several levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/ui/BadgeImage.h"
#include "kit/ui/GradientButton.h"
#include "kit/ui/UINoEventView.h"
#include "kit/ui/VectorStripedView.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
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

}  // namespace
