#include "platform/ui/CALayer.h"

#include <gtest/gtest.h>

namespace {

TEST(CALayerTest, ASublayerThatOutlivesItsLayerIsLeftWithoutOne)
{
    Ref<CALayer> child = CALayer::layer();
    {
        Ref<CALayer> parent = CALayer::layer();
        parent->addSublayer(child);
        ASSERT_EQ(child->superlayer(), parent.get());
    }
    EXPECT_EQ(child->superlayer(), nullptr);
    child->removeFromSuperlayer();  // nothing to leave
    Ref<CALayer> other = CALayer::layer();
    other->addSublayer(child);
    EXPECT_EQ(child->superlayer(), other.get());
    EXPECT_EQ(other->sublayers().size(), 1u);
}

TEST(CALayerTest, MarkedRectanglesAddUpUntilTheLayerDraws)
{
    Ref<CALayer> layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 300, 200));
    EXPECT_FALSE(layer->needsDisplay());
    EXPECT_TRUE(CGRectIsNull(layer->needsDisplayRect()));
    layer->setNeedsDisplayInRect(CGRectMake(10, 20, 30, 40));
    EXPECT_TRUE(layer->needsDisplay());
    EXPECT_EQ(layer->needsDisplayRect(), CGRectMake(10, 20, 30, 40));
    layer->setNeedsDisplayInRect(CGRectMake(100, 5, -20, 10));  // turned around
    EXPECT_EQ(layer->needsDisplayRect(), CGRectMake(10, 5, 90, 55));
    CGContextRef context = CGBitmapContextCreate(nullptr, 4, 4, 8, 16, nullptr, kCGImageAlphaPremultipliedFirst);
    layer->drawInContext(context);
    CGContextRelease(context);
    EXPECT_FALSE(layer->needsDisplay());
    EXPECT_TRUE(CGRectIsNull(layer->needsDisplayRect()));
    layer->setNeedsDisplayInRect(CGRectMake(1, 1, 1, 1));
    layer->setNeedsDisplay();
    EXPECT_EQ(layer->needsDisplayRect(), CGRectMake(0, 0, 300, 200)) << "the whole layer";
}

TEST(CALayerTest, AHitFindsTheFrontmostVisibleDeepestLayer)
{
    // root (0,0 400x400) holds back (frame 0,0 200x200, bounds origin 50,50)
    // with a child, and over it front (frame 100,100 200x200).
    Ref<CALayer> root = CALayer::layer(), back = CALayer::layer(), child = CALayer::layer(), front = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 400, 400));
    back->setFrame(CGRectMake(0, 0, 200, 200));
    back->setBounds(CGRectMake(50, 50, 200, 200));
    child->setFrame(CGRectMake(60, 60, 20, 20));  // at 10..30 of root through back's bounds origin
    front->setFrame(CGRectMake(100, 100, 200, 200));
    back->addSublayer(child);
    root->addSublayer(back);
    root->addSublayer(front);
    struct Case {
        CGPoint point;
        CALayer* hit;
    } cases[] = {{{20, 20}, child.get()}, {{50, 50}, back.get()}, {{150, 150}, front.get()}, {{350, 350}, root.get()},
                 {{450, 50}, nullptr}, {{-1, 10}, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(root->hitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({150, 150}), back.get()) << "hidden layers are not hit";
    EXPECT_TRUE(back->containsPoint({240, 240}));
    EXPECT_FALSE(back->containsPoint({10, 10}));
}

}  // namespace
