#include "platform/ui/LayerCompositor.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/testing/TestBitmap.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIView.h"

namespace {

// Paints a 10 × 5 red bar at its top-left corner through drawRect.
class TopLeftBar : public UIView {
public:
    using UIView::UIView;
    void drawRect(CGRect) override
    {
        UIColor::redColor()->setFill();
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 10, 5));
    }
};

constexpr Rgba kBlue = kOpaqueBlue;
constexpr Rgba kRed = kOpaqueRed;

// A 100 × 100 picture of a blue root view; pixels are read by (x, y) in points, y down.
class LayerCompositorTest : public ::testing::Test {
protected:
    LayerCompositorTest() : root(makeRef<UIView>(CGRectMake(0, 0, 100, 100)))
    {
        root->setBackgroundColor(UIColor::blueColor());
    }

    Ref<UIView> addRed(CGRect frame, UIView* parent = nullptr)
    {
        auto view = makeRef<UIView>(frame);
        view->setBackgroundColor(UIColor::redColor());
        (parent ? parent : root.get())->addSubview(view);
        return view;
    }

    void render()
    {
        bitmap.emplace(100, 100);
        CGContextRef c = bitmap->context();
        CGContextTranslateCTM(c, 0, 100);
        CGContextScaleCTM(c, 1, -1);
        LayerCompositor::renderLayer(root->layer(), c);
    }

    Rgba at(int x, int y) const { return bitmap->at(x, y); }

    std::optional<TestBitmap> bitmap;
    Ref<UIView> root;
};

TEST_F(LayerCompositorTest, SubviewLandsAtItsFrame)
{
    addRed(CGRectMake(20, 30, 40, 10));
    render();
    EXPECT_EQ(at(20, 30), kRed);
    EXPECT_EQ(at(59, 39), kRed);
    EXPECT_EQ(at(19, 30), kBlue);
    EXPECT_EQ(at(60, 35), kBlue);
    EXPECT_EQ(at(30, 40), kBlue);
    EXPECT_EQ(at(30, 29), kBlue);
}

TEST_F(LayerCompositorTest, BoundsOriginShiftsTheSubviews)
{
    addRed(CGRectMake(20, 20, 10, 10));
    root->setBounds(CGRectMake(10, 0, 100, 100));
    render();
    EXPECT_EQ(at(15, 25), kRed);
    EXPECT_EQ(at(25, 25), kBlue);
}

TEST_F(LayerCompositorTest, ClippingFollowsMasksToBounds)
{
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips ? "clipped" : "unclipped");
        root = makeRef<UIView>(CGRectMake(0, 0, 100, 100));
        Ref<UIView> box = makeRef<UIView>(CGRectMake(10, 10, 50, 50));
        box->setBackgroundColor(UIColor::blueColor());
        box->setClipsToBounds(clips);
        root->addSubview(box);
        addRed(CGRectMake(30, 30, 100, 100), box.get());
        render();
        EXPECT_EQ(at(55, 55), kRed);
        EXPECT_EQ(at(65, 65), clips ? kClear : kRed);
        EXPECT_EQ(at(15, 15), kBlue);
    }
}

TEST_F(LayerCompositorTest, HiddenViewsAndTheirSubviewsAreLeftOut)
{
    Ref<UIView> hidden = addRed(CGRectMake(0, 0, 50, 50));
    addRed(CGRectMake(60, 60, 10, 10), hidden.get());
    hidden->setHidden(true);
    render();
    EXPECT_EQ(at(10, 10), kBlue);
    EXPECT_EQ(at(65, 65), kBlue);
}

TEST_F(LayerCompositorTest, OpacityFadesTheWholeSubtreeOnce)
{
    Ref<UIView> faded = addRed(CGRectMake(0, 0, 50, 50));
    // A red child over the red parent: faded as a group it stays the same
    // half red, where fading each view alone would show a stronger red.
    addRed(CGRectMake(0, 0, 20, 20), faded.get());
    faded->setAlpha(0.5);
    render();
    EXPECT_TRUE(nearly(at(30, 30), Rgba{128, 0, 127, 255})) << at(30, 30);
    EXPECT_TRUE(nearly(at(10, 10), Rgba{128, 0, 127, 255})) << at(10, 10);
    EXPECT_EQ(at(70, 70), kBlue);
}

TEST_F(LayerCompositorTest, CornerRadiusRoundsTheBackgroundAndTheBorderDrawsOnTop)
{
    Ref<UIView> box = addRed(CGRectMake(10, 10, 60, 60));
    box->layer()->setCornerRadius(20);
    box->layer()->setBorderWidth(4);
    box->layer()->setBorderColor(UIColor::yellowColor());
    addRed(CGRectMake(0, 20, 60, 20), box.get())->setBackgroundColor(UIColor::blackColor());
    render();
    EXPECT_EQ(at(11, 11), kBlue);  // the rounded-off corner
    EXPECT_EQ(at(40, 11), (Rgba{255, 255, 0, 255}));
    EXPECT_EQ(at(11, 40), (Rgba{255, 255, 0, 255}));  // the border covers the black subview
    EXPECT_EQ(at(40, 40), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(40, 60), kRed);
}

TEST_F(LayerCompositorTest, DrawRectSeesTopLeftCoordinatesOfItsView)
{
    root->addSubview(makeRef<TopLeftBar>(CGRectMake(40, 50, 30, 30)));
    render();
    EXPECT_EQ(at(40, 50), kRed);
    EXPECT_EQ(at(49, 54), kRed);
    EXPECT_EQ(at(50, 50), kBlue);
    EXPECT_EQ(at(40, 55), kBlue);
}

TEST_F(LayerCompositorTest, TransformTurnsAboutTheCentre)
{
    Ref<UIView> bar = addRed(CGRectMake(40, 10, 20, 80));  // a tall bar through the middle
    bar->layer()->setAffineTransform(CGAffineTransformMakeRotation(3.14159265358979 / 2));
    render();
    EXPECT_EQ(at(15, 50), kRed);
    EXPECT_EQ(at(50, 15), kBlue);
}

TEST_F(LayerCompositorTest, GradientRunsFromTheFirstColourAtTheTopToTheLastAtTheBottom)
{
    Ref<CAGradientLayer> gradient = CAGradientLayer::layer();
    gradient->setFrame(CGRectMake(0, 0, 100, 100));
    gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
    root->layer()->addSublayer(gradient);
    render();
    EXPECT_TRUE(nearly(at(50, 0), kRed, 6)) << at(50, 0);
    EXPECT_TRUE(nearly(at(50, 99), kBlue, 6)) << at(50, 99);
    EXPECT_TRUE(nearly(at(10, 50), Rgba{128, 0, 128, 255}, 6)) << at(10, 50);

    gradient->setLocations({0.8, 1.0});  // red down to 80 %, then the blend
    render();
    EXPECT_TRUE(nearly(at(50, 50), kRed, 6)) << at(50, 50);
    EXPECT_TRUE(nearly(at(50, 99), kBlue, 12)) << at(50, 99);
}

}  // namespace
