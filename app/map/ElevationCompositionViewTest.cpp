#include "app/map/ElevationCompositionView.h"

#include <gtest/gtest.h>

#include "app/testing/ScreenHarness.h"
#include "platform/foundation/NSMutableDictionary.h"

namespace {

Ref<NSDictionary> waypoint(const char* identifier)
{
    Ref<NSMutableDictionary> w = NSMutableDictionary::dictionaryWithCapacity(1);
    w->setObject(NSString::stringWithUTF8String(identifier), NSString::stringWithUTF8String("waypoint_id"));
    return w;
}

class ElevationCompositionViewTest : public testing::Test {
protected:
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
        ElevationCompositionView::setSharedView(nullptr);
        ElevationCompositionView* shared = ElevationCompositionView::sharedView();
        EXPECT_EQ(shared->frame(), CGRectMake(0, 0, 320, c.height));
        EXPECT_EQ(ElevationCompositionView::sharedView(), shared) << "one profile until another is set";
    }
}

TEST_F(ElevationCompositionViewTest, ItIsDisplayedWhileItHasAParent)
{
    EXPECT_FALSE(ElevationCompositionView::isDisplayed());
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

}  // namespace
