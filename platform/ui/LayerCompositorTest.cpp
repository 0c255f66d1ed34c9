#include "platform/ui/LayerCompositor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "platform/testing/TestBitmap.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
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

// Counts its drawings; paints a 10 × 5 bar at its top-left corner and an
// antialiased disc beside it, in its colour.
class CountingLayer : public CALayer {
public:
    static Ref<CountingLayer> make() { return Ref<CountingLayer>(new CountingLayer); }
    void drawInContext(CGContextRef context) override
    {
        CALayer::drawInContext(context);
        ++draws;
        paint(context, green);
    }
    static void paint(CGContextRef context, double green)
    {
        CGContextSetRGBFillColor(context, 1, green, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 10, 5));
        CGContextFillEllipseInRect(context, CGRectMake(12.3, 2.7, 9.4, 9.4));
    }
    int draws = 0;
    double green = 0;

private:
    CountingLayer() = default;
};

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

    void render(double scale = 1)
    {
        bitmap.emplace(int(100 * scale), int(100 * scale));
        CGContextRef c = bitmap->context();
        CGContextTranslateCTM(c, 0, 100 * scale);
        CGContextScaleCTM(c, scale, -scale);
        LayerCompositor::renderLayer(root->layer(), c);
    }

    Ref<CountingLayer> addCounting(CGRect frame)
    {
        Ref<CountingLayer> layer = CountingLayer::make();
        layer->setFrame(frame);
        root->layer()->addSublayer(layer);
        return layer;
    }

    // The root's blue and the layer's drawing painted straight into the
    // bitmap's pixels, as a layer at that frame without a kept picture would be.
    static std::unique_ptr<TestBitmap> drawnDirectly(CGRect frame)
    {
        auto direct = std::make_unique<TestBitmap>(100, 100);
        CGContextRef c = direct->context();
        CGContextTranslateCTM(c, 0, 100);
        CGContextScaleCTM(c, 1, -1);
        CGContextSetRGBFillColor(c, 0, 0, 1, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 100, 100));
        CGContextTranslateCTM(c, frame.origin.x, frame.origin.y);
        CGContextClipToRect(c, CGRectMake(0, 0, frame.size.width, frame.size.height));
        CountingLayer::paint(c, 0);
        return direct;
    }

    int differingPixels(const TestBitmap& other) const
    {
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                count += !(bitmap->at(x, y) == other.at(x, y));
        return count;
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

// The platform's layers keep what they drew: moving, turning or fading a
// layer composites its kept picture again without drawing it.
TEST_F(LayerCompositorTest, ALayerNotMarkedIsNotDrawnAgainButShowsWhereItWasMoved)
{
    Ref<CountingLayer> layer = addCounting(CGRectMake(20, 30, 30, 20));
    render();
    ASSERT_EQ(layer->draws, 1);
    EXPECT_EQ(at(25, 32), kRed);
    EXPECT_EQ(at(25, 40), kBlue);

    struct Case {
        const char* name;
        std::function<void(CALayer*)> change;
        int redX, redY, blueX, blueY;  // where the bar is, where it was
    };
    const Case cases[] = {
        {"moved by whole points", [](CALayer* l) { l->setPosition({l->position().x + 30, l->position().y + 40}); }, 55,
         72, 25, 32},
        {"moved by a fraction", [](CALayer* l) { l->setPosition({l->position().x - 0.5, l->position().y}); }, 54, 72,
         25, 32},
        // A quarter turn about the centre (64.5, 80): the bar stands at 69.5
        // to 74.5 across, 65 to 75 down.
        {"turned", [](CALayer* l) { l->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 2)); }, 72, 70, 54,
         72},
        {"faded", [](CALayer* l) { l->setOpacity(0.999f); }, 72, 70, 54, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(layer.get());
        render();
        EXPECT_EQ(layer->draws, 1);
        EXPECT_TRUE(nearly(at(c.redX, c.redY), kRed, 3)) << at(c.redX, c.redY);
        EXPECT_EQ(at(c.blueX, c.blueY), kBlue);
    }
}

// Kept pictures are made in the target's pixels: composited where they were
// drawn, or moved by whole pixels, they match a direct drawing exactly,
// antialiased edges and a position between pixels included.
TEST_F(LayerCompositorTest, AKeptPictureShowsTheSamePixelsAsADirectDrawing)
{
    const CGRect frame = CGRectMake(20.3, 30.6, 30, 20);
    Ref<CountingLayer> layer = addCounting(frame);
    render();
    EXPECT_EQ(differingPixels(*drawnDirectly(frame)), 0);
    for (const CGPoint move : {CGPoint {7, 3}, CGPoint {-12, 25}}) {
        const CGPoint position = layer->position();
        layer->setPosition({position.x + move.x, position.y + move.y});
        render();
        EXPECT_EQ(layer->draws, 1);
        EXPECT_EQ(differingPixels(*drawnDirectly(layer->frame())), 0) << move.x << " " << move.y;
    }
}

TEST_F(LayerCompositorTest, MarkedResizedOrRescaledLayersAreDrawnAgain)
{
    struct Case {
        const char* name;
        std::function<void(CALayer*)> change;
        double renderScale;
        bool drawnAgain;
        int x, y;  // target pixel inside the bar afterwards
    };
    // The layer's frame is (20, 30, 30, 20): its bar covers 20 to 30, 30 to 35.
    const Case cases[] = {
        {"marked", [](CALayer* l) { l->setNeedsDisplay(); }, 1, true, 25, 32},
        // The centre (35, 40) stays: the frame's corner goes to (15, 30).
        {"bounds resized", [](CALayer* l) { l->setBounds(CGRectMake(0, 0, 40, 20)); }, 1, true, 20, 32},
        {"frame resized", [](CALayer* l) { l->setFrame(CGRectMake(20, 30, 30, 25)); }, 1, true, 25, 32},
        {"contents scale", [](CALayer* l) { l->setContentsScale(2); }, 1, true, 25, 32},
        {"a finer target", [](CALayer*) {}, 2, true, 50, 64},
        // What the bounds show changes with their origin.
        {"bounds origin", [](CALayer* l) { l->setBounds(CGRectMake(-5, -5, 30, 20)); }, 1, true, 30, 37},
        {"moved", [](CALayer* l) { l->setPosition({l->position().x + 10, l->position().y + 10}); }, 1, false, 35, 42},
        // Half as large again about the centre: the bar's middle goes to (20, 28.75).
        {"stretched by its transform", [](CALayer* l) { l->setAffineTransform(CGAffineTransformMakeScale(1.5, 1.5)); },
         1, false, 20, 28},
        {"unchanged", [](CALayer*) {}, 1, false, 25, 32},
    };
    const Rgba yellow {255, 255, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CountingLayer> layer = addCounting(CGRectMake(20, 30, 30, 20));
        render();
        ASSERT_EQ(layer->draws, 1);
        // A new colour shows only once the layer draws again.
        layer->green = 1;
        c.change(layer.get());
        render(c.renderScale);
        EXPECT_EQ(layer->draws, c.drawnAgain ? 2 : 1);
        EXPECT_EQ(at(c.x, c.y), c.drawnAgain ? yellow : kRed);
        layer->removeFromSuperlayer();
    }
}

}  // namespace
