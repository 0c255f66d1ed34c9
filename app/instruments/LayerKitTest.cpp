#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/instruments/LabelLayer.h"
#include "app/instruments/MarkerScaleLayer.h"
#include "app/instruments/RoundInformationLayer.h"
#include "app/instruments/SlidingMarkerLayer.h"
#include "kit/ui/PLDLayer.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LayerKitTest, NonFiniteRotationsAndPositionsAreRefusedAndTheLastValueStays)
{
    Ref<AbstractLayer> layer = AbstractLayer::layerWithHeight(10, 10);
    ASSERT_TRUE(AbstractLayer::setLayerRotation(layer.get(), M_PI / 4));
    ASSERT_TRUE(AbstractLayer::setLayerPosition(layer.get(), {3, 4}));
    for (double bad : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(AbstractLayer::setLayerRotation(layer.get(), bad));
        EXPECT_FALSE(AbstractLayer::setLayerPosition(layer.get(), {bad, 1}));
        EXPECT_FALSE(AbstractLayer::setLayerPosition(layer.get(), {1, bad}));
        EXPECT_NEAR(AbstractLayer::layerRotation(layer.get()), M_PI / 4, 1e-12);
        EXPECT_EQ(layer->position().x, 3);
        EXPECT_EQ(layer->position().y, 4);
    }
}

// A ring turned by 360° (its setting at 0) must stay an exact identity, or
// every frame resamples the whole picture; other whole turns likewise.
TEST(LayerKitTest, WholeTurnsLeaveAnUnturnedTransform)
{
    Ref<AbstractLayer> layer = AbstractLayer::layerWithHeight(10, 10);
    for (double degrees : {360.0, -360.0, 720.0}) {
        SCOPED_TRACE(degrees);
        ASSERT_TRUE(AbstractLayer::setLayerRotation(layer.get(), degrees * M_PI / 180));
        EXPECT_TRUE(CGAffineTransformIsIdentity(layer->affineTransform()));
    }
    ASSERT_TRUE(AbstractLayer::setLayerRotation(layer.get(), (360 + 90) * M_PI / 180));
    EXPECT_NEAR(AbstractLayer::layerRotation(layer.get()), M_PI / 2, 1e-12);
}

TEST(LayerKitTest, EveryMemberIsFixedWithTheSharedNullActions)
{
    NSDictionary* actions = AbstractLayer::nullActions();
    EXPECT_EQ(actions, PLDLayer::nullActions());
    ASSERT_EQ(actions->count(), 9u);
    for (const char* key : {"onOrderIn", "onOrderOut", "sublayers", "contents", "bounds", "position",
                            "transform.rotation.z", "transform.rotation", "transform"})
        EXPECT_EQ(actions->objectForKey(NSString::stringWithUTF8String(key).get()).get(), NSNull::null()) << key;

    Ref<LabelLayer> label = LabelLayer::layerWithHeight(25, 80, "kts");
    EXPECT_EQ(label->actions(), actions);
    EXPECT_TRUE(label->masksToBounds());
    EXPECT_EQ(label->theLabel(), "KTS");
    label->setLabel("Gs ias");
    EXPECT_EQ(label->theLabel(), "GS IAS");
    EXPECT_EQ(PLDLayer::layer()->actions(), nullptr);  // a plain layer keeps the platform's actions
}

TEST(LayerKitTest, EmptyLabelsDrawOnlyTheirBackground)
{
    for (bool round : {false, true}) {
        SCOPED_TRACE(round);
        Ref<CompositableLayer> layer;
        if (round)
            layer = RoundInformationLayer::layerWithHeight(60, 180, "");
        else
            layer = LabelLayer::layerWithHeight(60, 180, "");
        layer->setFrameColor(nullptr);
        TestBitmap bitmap(180, 60);
        LayerCompositor::renderContents(layer.get(), bitmap.context());
        // Translucent black over nothing: no channel carries any light.
        EXPECT_EQ(bitmap.pixels().count(0, 0, 180, 60, [](Rgba p) { return p.r > 0 || p.g > 0 || p.b > 0; }), 0);
        EXPECT_GT(bitmap.at(90, 30).a, 0);
    }
    EXPECT_EQ(CompositableLayer::widthForString("", "Helvetica", 12), 0);
    EXPECT_GT(CompositableLayer::widthForString("WW", "Helvetica", 12),
              CompositableLayer::widthForString("W", "Helvetica", 12));
}

TEST(LayerKitTest, RollingDigitsScrollTheTensThroughTheWindow)
{
    const double H = 30;
    struct Case {
        float value;
        const char *hundreds, *tens, *above, *below;
        double units;
    } cases[] = {
        {1297, "012", "90", "00", "80", 7},
        {5, "000", "00", "10", "90", 5},
        {250, "002", "50", "60", "40", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SlidingMarkerLayer::Digits d = SlidingMarkerLayer::rollingDigits(c.value, H);
        EXPECT_EQ(d.hundreds, c.hundreds);
        EXPECT_EQ(d.tens, c.tens);
        EXPECT_EQ(d.above, c.above);
        EXPECT_EQ(d.below, c.below);
        EXPECT_NEAR(d.tensY, H / 2 - H / 2 * c.units / 10 - 5.4, 1e-9);
    }
}

TEST(LayerKitTest, SlidingRulerBandsFollowTheRedAndYellowValues)
{
    // 100 high, 0.4 point per unit, the offset value at the centre (y 50).
    Ref<MarkerScaleLayer> tape = MarkerScaleLayer::layerWithMode(1, 60, 100, 0, 200, 10, 5, 0);
    RulerLayer* ruler = tape->rulerLayer();
    ASSERT_EQ(ruler->scaleMode(), 1);
    ASSERT_FLOAT_EQ(ruler->pixelsPerUnit(), 0.4f);

    tape->setOffsetValue(100, 50, 150);  // red line 20 below the centre, yellow 20 above
    RulerLayer::Bands b = ruler->bands();
    ASSERT_TRUE(b.redArea && b.redBand && b.yellowBand);
    EXPECT_NEAR(b.redArea->size.height, 30, 1e-5);
    EXPECT_NEAR(b.redBand->origin.y, 25.5, 1e-5);
    EXPECT_NEAR(b.yellowBand->origin.y, 30, 1e-5);
    EXPECT_NEAR(b.yellowBand->size.height, 40, 1e-5);
    EXPECT_EQ(tape->markerLayer()->value(), 100);

    tape->setOffsetValue(100, 0, 150);  // no red margin: all brown, nothing else
    b = ruler->bands();
    ASSERT_TRUE(b.redArea);
    EXPECT_NEAR(b.redArea->size.height, 100, 1e-5);
    EXPECT_FALSE(b.redBand || b.yellowBand);

    tape->setOffsetValue(100, 50, 50);  // yellow not above red: no yellow band
    EXPECT_FALSE(ruler->bands().yellowBand);

    tape->setOffsetValue(300, 50, 250);  // red line below the bottom edge
    b = ruler->bands();
    EXPECT_FALSE(b.redArea || b.redBand);
    ASSERT_TRUE(b.yellowBand);
    EXPECT_NEAR(b.yellowBand->origin.y, 50 - 0.4 * 250, 1e-5);  // still starts at the red line
}

TEST(LayerKitTest, AFixedTapeMovesItsRulerAndShowsNoNegativeValue)
{
    Ref<MarkerScaleLayer> tape = MarkerScaleLayer::layerWithMode(0, 60, 200, 0, 1000, 100, 20, 10);
    RulerLayer* ruler = tape->rulerLayer();
    ASSERT_EQ(ruler->bounds().size.height, 2048);
    const double ppu = ruler->pixelsPerUnit();
    EXPECT_NEAR(ppu, (2048 - 20) / 1000.0, 1e-6);
    EXPECT_EQ(tape->unitLayer()->theLabel(), "N/A");
    tape->setUnit("ft");
    EXPECT_EQ(tape->unitLayer()->theLabel(), "FT");

    tape->setValue(250);
    EXPECT_NEAR(ruler->position().y, 250 * ppu + 100, 1e-3);
    for (float bad : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        tape->setValue(bad);
        EXPECT_EQ(tape->markerLayer()->value(), 0);
        EXPECT_NEAR(ruler->position().y, 100, 1e-9);
    }
    RulerLayer::Lines l = ruler->lines();
    EXPECT_EQ(l.first, 10);
    EXPECT_EQ(l.last, 2048 - 10 + 1);
}

TEST(LayerKitTest, MarkersPointWhereTheirModeSaysAndSitInTheirHost)
{
    Ref<CALayer> host = CALayer::layer();
    host->setBounds(CGRectMake(0, 0, 100, 300));
    // The pointer's vertex is the outline's outermost point on its side (y up).
    struct Case {
        int mode;
        double tip;
        CGPoint anchor, position;
    } cases[] = {
        {0, 57, {1, 0.5}, {98, 150}},
        {1, 3, {0, 0.5}, {2, 150}},
        {2, 28.5, {0.5, 0}, {50, 5}},
        {3, 1.5, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Ref<MarkerLayer> marker = MarkerLayer::layerWithMode(c.mode, 60, 30);
        CGRect box = CGPathGetPathBoundingBox(marker->markerPath());
        const double edge[] = {CGRectGetMaxX(box), CGRectGetMinX(box), CGRectGetMaxY(box), CGRectGetMinY(box)};
        EXPECT_NEAR(edge[c.mode], c.tip, 1e-9);
        marker->embedInLayer(host.get());
        EXPECT_EQ(marker->superlayer(), host.get());
        EXPECT_EQ(marker->anchorPoint().x, c.anchor.x);
        EXPECT_EQ(marker->anchorPoint().y, c.anchor.y);
        EXPECT_EQ(marker->position().x, c.position.x);
        EXPECT_EQ(marker->position().y, c.position.y);
    }
    EXPECT_TRUE(CGPathIsEmpty(MarkerLayer::layerWithMode(7, 60, 30)->markerPath()));
}

}  // namespace
