#include "platform/ui/UISlider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIViewSnapshot.h"

namespace {

// A 0..100 slider 228 points wide: its track runs from x 14 to x 214.
class UISliderTest : public testing::Test {
protected:
    UISliderTest()
    {
        slider->setMaximumValue(100);
        slider->addTarget(this, [this](UIControl* control) {
            sent.push_back(static_cast<UISlider*>(control)->value());
        }, UIControlEventValueChanged);
    }

    CGPoint at(double x) const { return {x, 15}; }

    Ref<UISlider> slider = makeRef<UISlider>(CGRectMake(0, 0, 228, 31));
    std::vector<float> sent;
};

TEST_F(UISliderTest, ValuesStayInTheRangeAndSettingSendsNothing)
{
    struct Case {
        float set, kept;
    };
    for (const Case& c : {Case{50, 50}, Case{-3, 0}, Case{250, 100}}) {
        slider->setValue(c.set);
        EXPECT_EQ(slider->value(), c.kept);
    }
    slider->setValue(80);
    slider->setMaximumValue(60);
    EXPECT_EQ(slider->value(), 60);
    slider->setMinimumValue(70);
    EXPECT_EQ(slider->value(), 70);
    EXPECT_EQ(slider->maximumValue(), 70);
    EXPECT_TRUE(sent.empty());
}

TEST_F(UISliderTest, DraggingTheThumbSendsEachMoveWhenContinuousAndOnceAtTheEndOtherwise)
{
    for (bool continuous : {true, false}) {
        sent.clear();
        slider->setValue(0);
        slider->setContinuous(continuous);
        slider->beginTrackingAt(at(14));
        EXPECT_TRUE(slider->isTracking());
        slider->continueTrackingAt(at(64));
        slider->continueTrackingAt(at(114));
        EXPECT_EQ(slider->value(), 50);
        slider->endTrackingAt(at(164));
        EXPECT_FALSE(slider->isTracking());
        EXPECT_EQ(slider->value(), 75);
        const std::vector<float> expected = continuous ? std::vector<float>{25, 50, 75} : std::vector<float>{75};
        EXPECT_EQ(sent, expected) << continuous;
    }
}

TEST_F(UISliderTest, AFingerOffTheThumbDoesNotDragAndATapMovesTheThumbThere)
{
    slider->setValue(0);
    slider->beginTrackingAt(at(150));
    EXPECT_FALSE(slider->isTracking());
    slider->continueTrackingAt(at(200));
    EXPECT_EQ(slider->value(), 0);
    slider->touchEnded(at(300));  // past the end of the track
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(sent, std::vector<float>{100});
    slider->setEnabled(false);
    slider->beginTrackingAt(slider->pointForValue(100));
    EXPECT_FALSE(slider->isTracking());
}

// The track is tinted up to the thumb and grey after it; the thumb is white.
TEST_F(UISliderTest, DrawsTheFilledPartOfTheTrackUpToTheThumb)
{
    slider->setValue(25);
    slider->setBackgroundColor(UIColor::whiteColor());
    const Ref<UIImage> image = UIViewSnapshot::imageOfView(slider.get(), 1);
    ASSERT_TRUE(image);
    TestBitmap bitmap(image->CGImage());
    const PixelProbe pixels = bitmap.pixels();
    const auto blue = [](Rgba p) { return p.b > 200 && p.r < 60; };
    const auto grey = [](Rgba p) { return p.r > 180 && p.r < 215 && p.b > 180 && p.b < 220; };
    const int thumb = static_cast<int>(slider->pointForValue(25).x);
    EXPECT_GT(pixels.count(16, 14, thumb - 16, 17, blue), 0);
    EXPECT_EQ(pixels.count(thumb + 16, 14, 212, 17, blue), 0);
    EXPECT_GT(pixels.count(thumb + 16, 14, 212, 17, grey), 0);
    EXPECT_TRUE(pixels.contains(thumb - 4, 11, thumb + 4, 19, {255, 255, 255, 255}));

    EXPECT_TRUE(UIViewSnapshot::writePNG(slider.get(), BuildFolders::snapshots() + "/ui-slider@2x.png", 2));
}

}  // namespace
