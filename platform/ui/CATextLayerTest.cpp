#include "platform/ui/CATextLayer.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSData.h"
#include "platform/graphics/FontResources.h"
#include "platform/testing/TestBitmap.h"
#include "platform/ui/LayerCompositor.h"

namespace {

constexpr int kWidth = 200, kHeight = 60;

// A text layer framed at (20, 10, 160, 40) in a 200 × 60 picture (y down).
class CATextLayerTest : public ::testing::Test {
protected:
    CATextLayerTest() : text(CATextLayer::layer())
    {
        text->setFrame(CGRectMake(20, 10, 160, 40));
        text->setFontSize(20);
        text->setString("88");
    }

    const TestBitmap& render()
    {
        bitmap = std::make_unique<TestBitmap>(kWidth, kHeight);
        CGContextRef c = bitmap->context();
        CGContextTranslateCTM(c, 0, kHeight);
        CGContextScaleCTM(c, 1, -1);
        LayerCompositor::renderLayer(text.get(), c);
        return *bitmap;
    }

    Ref<CATextLayer> text;
    std::unique_ptr<TestBitmap> bitmap;
};

TEST_F(CATextLayerTest, DrawsInItsForegroundColourInsideItsFrame)
{
    text->setForegroundColor(UIColor::redColor());
    const PixelProbe pixels = render().pixels();
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(pixels.inkBox(left, top, right, bottom));
    EXPECT_GE(left, 20);
    EXPECT_GE(top, 10);
    EXPECT_LT(right, 180);
    EXPECT_LT(bottom, 50);
    EXPECT_TRUE(pixels.contains(0, 0, kWidth, kHeight, kOpaqueRed, 8));
    EXPECT_EQ(pixels.count(0, 0, kWidth, kHeight, [](Rgba p) { return p.a > 0 && (p.g > 8 || p.b > 8); }), 0);
}

TEST_F(CATextLayerTest, AlignmentPlacesTheLineAcrossTheBounds)
{
    struct Case {
        CATextLayerAlignmentMode mode;
        bool inkLeftOfCentre, inkRightOfCentre;
    };
    for (const Case& c : {Case{kCAAlignmentNatural, true, false}, Case{kCAAlignmentLeft, true, false},
                          Case{kCAAlignmentRight, false, true}, Case{kCAAlignmentCenter, true, true}}) {
        text->setAlignmentMode(c.mode);
        const PixelProbe pixels = render().pixels();
        EXPECT_EQ(pixels.coveredIn(20, 0, 95, kHeight) > 0, c.inkLeftOfCentre) << c.mode;
        EXPECT_EQ(pixels.coveredIn(105, 0, 180, kHeight) > 0, c.inkRightOfCentre) << c.mode;
    }
}

TEST_F(CATextLayerTest, FontSizeAppliesToTheFaceGivenAtAnotherSize)
{
    CTFontRef face = CTFontCreateWithName("Helvetica", 80);
    text->setFont(Ref<CTFont>(face));
    CTFontRelease(face);
    int left = 0, small = 0, right = 0, bottom = 0;
    ASSERT_TRUE(render().pixels().inkBox(left, small, right, bottom));
    const int smallHeight = bottom - small;
    text->setFontSize(30);
    int large = 0;
    ASSERT_TRUE(render().pixels().inkBox(left, large, right, bottom));
    EXPECT_GT(bottom - large, smallHeight);
}

TEST_F(CATextLayerTest, AFaceFromAFontFileDraws)
{
    const std::string path = pathForFontResource("Diavlo_MEDIUM_II_37", "otf");
    Ref<NSData> bytes = NSData::dataWithContentsOfFile(path, nullptr);
    ASSERT_TRUE(bytes) << path;
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes->bytes(), bytes->length(), nullptr);
    CGFontRef file = CGFontCreateWithDataProvider(provider);
    CGDataProviderRelease(provider);
    CTFontRef face = CTFontCreateWithGraphicsFont(file, 0);
    CGFontRelease(file);
    text->setFont(Ref<CTFont>(face));
    CTFontRelease(face);
    EXPECT_GT(render().pixels().coveredIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(CATextLayerTest, NothingDrawnForAnEmptyStringOrAHiddenLayer)
{
    text->setString("");
    EXPECT_EQ(render().pixels().coveredIn(0, 0, kWidth, kHeight), 0);
    text->setString("88");
    text->setHidden(true);
    EXPECT_EQ(render().pixels().coveredIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(CATextLayerTest, ChangesAskForARedraw)
{
    render();
    EXPECT_FALSE(text->needsDisplay());
    text->setString("12");
    EXPECT_TRUE(text->needsDisplay());
    render();
    text->setForegroundColor(UIColor::blueColor());
    EXPECT_TRUE(text->needsDisplay());
}

} // namespace
