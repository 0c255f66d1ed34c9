// Writes pictures of standard screens into the build folder's "snapshots",
// for a person to look at: a navigation stack over a table, the controls, and
// a tab bar, at the screen's scale and at twice the pixels.
#include "platform/testing/BuildFolders.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/UIViewSnapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

class SettingsSource : public UITableViewDataSource {
public:
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView*, long section) override { return section == 0 ? 3 : 2; }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override
    {
        return nsString(section == 0 ? "Units" : "Map");
    }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* path) override
    {
        Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier("setting");
        if (!cell)
            cell = makeRef<UITableViewCell>(UITableViewCellStyleValue1, "setting");
        static const char* const titles[2][3] = {{"Distance", "Altitude", "Speed"}, {"Night mode", "Terrain"}};
        static const char* const details[2][3] = {{"NM", "ft", "kt"}, {"", ""}};
        cell->textLabel()->setText(nsString(titles[path->section()][path->row()]));
        cell->detailTextLabel()->setText(nsString(details[path->section()][path->row()]));
        if (path->section() == 0) {
            cell->setAccessoryType(path->row() == 0 ? UITableViewCellAccessoryCheckmark
                                                    : UITableViewCellAccessoryDisclosureIndicator);
        } else {
            auto toggle = makeRef<UISwitch>();
            toggle->setOn(path->row() == 0);
            cell->setAccessoryView(toggle);
        }
        return cell;
    }
};

class UIViewSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
        UIApplication::sharedApplication()->reset();
        window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
        window->setBackgroundColor(UIColor::whiteColor());
    }
    void TearDown() override
    {
        window.reset();
        UIApplication::sharedApplication()->reset();
        UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    }

    // Writes the window and reads the file back: its size in pixels.
    CGSize write(const std::string& name, double scale = 0)
    {
        const std::string path = BuildFolders::snapshots() + "/" + name;
        EXPECT_TRUE(UIViewSnapshot::writePNG(window.get(), path, scale));
        Ref<UIImage> back = UIImage::imageWithContentsOfFile(path);
        if (!back)
            return {0, 0};
        return {static_cast<CGFloat>(CGImageGetWidth(back->CGImage())),
                static_cast<CGFloat>(CGImageGetHeight(back->CGImage()))};
    }

    Ref<UIWindow> window;
};

TEST_F(UIViewSnapshotTest, NavigationStackOverATable)
{
    SettingsSource source;
    auto root = makeRef<UIViewController>();
    root->setTitle(nsString("Settings"));
    auto navigation = makeRef<UINavigationController>(root);
    auto detail = makeRef<UIViewController>();
    detail->setTitle(nsString("Units"));
    auto table = makeRef<UITableView>(CGRectMake(0, 0, 320, 416), UITableViewStyleGrouped);
    table->setDataSource(&source);
    detail->setView(table);
    navigation->pushViewController(detail, false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    table->reloadData();
    EXPECT_EQ(write("ui-table.png"), (CGSize{320, 480}));
    EXPECT_EQ(write("ui-table@2x.png", 2), (CGSize{640, 960}));
}

TEST_F(UIViewSnapshotTest, Controls)
{
    auto field = makeRef<UITextField>(CGRectMake(20, 40, 280, 31));
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setPlaceholder(nsString("Callsign"));
    auto filled = makeRef<UITextField>(CGRectMake(20, 80, 280, 31));
    filled->setBorderStyle(UITextBorderStyleRoundedRect);
    filled->setText(nsString("D-EABC"));
    auto on = makeRef<UISwitch>(CGRectMake(20, 130, 51, 31));
    on->setOn(true);
    auto off = makeRef<UISwitch>(CGRectMake(100, 130, 51, 31));
    auto segments = makeRef<UISegmentedControl>(std::vector<std::string>{"Map", "List", "Both"});
    segments->setFrame(CGRectMake(20, 180, 280, 29));
    segments->setSelectedSegmentIndex(1);
    auto progress = makeRef<UIProgressView>(CGRectMake(20, 230, 280, 10));
    progress->setProgress(0.4f);
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    button->setFrame(CGRectMake(20, 260, 280, 44));
    button->setTitle(nsString("Activate"), UIControlStateNormal);
    Ref<UIButton> info = UIButton::buttonWithType(UIButtonTypeInfoDark);
    info->setFrame(CGRectMake(20, 320, 22, 22));
    auto slider = makeRef<UISlider>(CGRectMake(20, 360, 280, 31));
    slider->setValue(0.3f);
    for (const Ref<UIView>& view :
         std::vector<Ref<UIView>>{field, filled, on, off, segments, progress, button, info, slider})
        window->addSubview(view);
    EXPECT_EQ(write("ui-controls.png"), (CGSize{320, 480}));
}

TEST_F(UIViewSnapshotTest, TabBarOnATablet)
{
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::tablet());
    window = makeRef<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    auto tabs = makeRef<UITabBarController>();
    std::vector<Ref<UIViewController>> screens;
    for (const char* title : {"Map", "Plan", "Weather", "Settings"}) {
        auto screen = makeRef<UIViewController>();
        screen->setTitle(nsString(title));
        auto navigation = makeRef<UINavigationController>(screen);
        navigation->setTitle(nsString(title));
        screens.push_back(navigation);
    }
    tabs->setViewControllers(screens);
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_EQ(write("ui-tabs-tablet.png"), (CGSize{768, 1024}));
}

TEST_F(UIViewSnapshotTest, EmptyViewHasNoPicture)
{
    auto empty = makeRef<UIView>();
    EXPECT_FALSE(UIViewSnapshot::imageOfView(empty.get()));
    EXPECT_FALSE(UIViewSnapshot::writePNG(empty.get(), BuildFolders::snapshots() + "/never.png"));
    EXPECT_FALSE(std::filesystem::exists(BuildFolders::snapshots() + "/never.png"));
}

}  // namespace
