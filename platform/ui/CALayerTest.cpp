#include "platform/ui/CALayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIGraphics.h"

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

// Paints the whole layer each time it is asked, in a colour of its own per
// drawing: the first red, then green, then blue.
class CountingPainter : public CALayerDelegate {
public:
    void drawLayerInContext(CALayer* layer, CGContextRef context) override
    {
        static constexpr double kColours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const double* colour = kColours[drawings % 3];
        CGContextSetRGBFillColor(context, colour[0], colour[1], colour[2], 1);
        CGContextFillRect(context, layer->bounds());
        ++drawings;
    }
    int drawings = 0;
};

// The screen's pixels by colour ("r", "g", "b" or "-" for anything else).
std::map<char, int> pixelsByColour(CALayer* root)
{
    const CGRect bounds = root->bounds();
    CGContextRef screen = UIGraphicsCreateTopDownContext(bounds.size, 1);
    LayerCompositor::renderLayer(root, screen);
    std::map<char, int> counts;
    const auto* bytes = static_cast<const uint8_t*>(CGBitmapContextGetData(screen));
    const std::size_t rowBytes = CGBitmapContextGetBytesPerRow(screen);
    for (std::size_t y = 0; y < CGBitmapContextGetHeight(screen); ++y)
        for (std::size_t x = 0; x < CGBitmapContextGetWidth(screen); ++x) {
            const uint8_t* p = bytes + y * rowBytes + x * 4;  // B, G, R, A
            const char colour = p[2] == 255 && p[1] == 0 && p[0] == 0   ? 'r'
                                : p[2] == 0 && p[1] == 255 && p[0] == 0 ? 'g'
                                : p[2] == 0 && p[1] == 0 && p[0] == 255 ? 'b'
                                                                        : '-';
            ++counts[colour];
        }
    CGContextRelease(screen);
    return counts;
}

TEST(CALayerTest, ALayerThatKeepsItsDrawingRenewsOnlyTheMarkedRectangle)
{
    struct Case {
        const char* name;
        bool keeps;
        // Pixels of each colour after the first frame, after a frame with
        // 100 × 30 points marked, and after a frame with nothing marked.
        std::map<char, int> first, marked, unmarked;
        int drawings;
    } cases[] = {
        {"kept", true, {{'r', 60000}}, {{'r', 57000}, {'g', 3000}}, {{'r', 57000}, {'g', 3000}}, 2},
        {"drawn whole each frame", false, {{'r', 60000}}, {{'g', 60000}}, {{'b', 60000}}, 3},
    };
    for (const Case& c : cases) {
        Ref<CALayer> root = CALayer::layer(), board = CALayer::layer();
        root->setFrame(CGRectMake(0, 0, 400, 300));
        board->setFrame(CGRectMake(50, 60, 300, 200));
        root->addSublayer(board);
        CountingPainter painter;
        board->setDelegate(&painter);
        board->setKeepsDrawing(c.keeps);
        // The root around the board paints nothing.
        const auto onBoard = [](std::map<char, int> counts) {
            counts.erase('-');
            return counts;
        };
        EXPECT_EQ(onBoard(pixelsByColour(root.get())), c.first) << c.name;
        board->setNeedsDisplayInRect(CGRectMake(40, 20, 100, 30));
        const std::map<char, int> marked = onBoard(pixelsByColour(root.get()));
        EXPECT_EQ(marked, c.marked) << c.name;
        EXPECT_FALSE(board->needsDisplay()) << c.name;
        EXPECT_EQ(onBoard(pixelsByColour(root.get())), c.unmarked) << c.name;
        EXPECT_EQ(painter.drawings, c.drawings) << c.name;
    }
}

TEST(CALayerTest, AKeptDrawingIsRenewedWholeWhenItsSizeChangesAndClippedToTheBounds)
{
    Ref<CALayer> root = CALayer::layer(), board = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 200, 200));
    board->setFrame(CGRectMake(0, 0, 100, 100));
    root->addSublayer(board);
    CountingPainter painter;
    board->setDelegate(&painter);
    board->setKeepsDrawing(true);
    EXPECT_EQ(pixelsByColour(root.get())['r'], 10000);
    // A mark reaching out of the bounds renews only what lies inside them.
    board->setNeedsDisplayInRect(CGRectMake(90, 90, 50, 50));
    std::map<char, int> counts = pixelsByColour(root.get());
    EXPECT_EQ(counts['g'], 100);
    EXPECT_EQ(counts['r'], 9900);
    board->setFrame(CGRectMake(0, 0, 150, 100));
    counts = pixelsByColour(root.get());
    EXPECT_EQ(counts['b'], 15000) << "a new size is drawn whole";
    EXPECT_EQ(counts['r'] + counts['g'], 0);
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
