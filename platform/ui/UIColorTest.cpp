#include "platform/ui/UIColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "platform/testing/TestBitmap.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewSnapshot.h"

namespace {

constexpr Rgba kTopLeft{255, 0, 0, 255};
constexpr Rgba kTopRight{0, 160, 0, 255};
constexpr Rgba kBottomLeft{0, 0, 255, 255};
constexpr Rgba kBottomRight{255, 255, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr double kWidth = 20, kHeight = 12;

// A 20 × 12-point picture of four coloured quadrants: a pattern drawn
// mirrored, upside down, shifted or at the wrong size shows at once.
Ref<UIImage> quadrants(double scale)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(kWidth, kHeight), false, scale);
    CGContextRef context = UIGraphicsGetCurrentContext();
    const struct {
        Rgba colour;
        CGRect rect;
    } parts[] = {
        {kTopLeft, CGRectMake(0, 0, kWidth / 2, kHeight / 2)},
        {kTopRight, CGRectMake(kWidth / 2, 0, kWidth / 2, kHeight / 2)},
        {kBottomLeft, CGRectMake(0, kHeight / 2, kWidth / 2, kHeight / 2)},
        {kBottomRight, CGRectMake(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2)},
    };
    for (const auto& part : parts) {
        UIColor::colorWithRed(part.colour.r / 255.0, part.colour.g / 255.0, part.colour.b / 255.0, 1)->setFill();
        CGContextFillRect(context, part.rect);
    }
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// The picture's colour at a point measured from where the pattern starts.
Rgba quadrantAt(double x, double y)
{
    const double inX = x - kWidth * std::floor(x / kWidth), inY = y - kHeight * std::floor(y / kHeight);
    if (inY < kHeight / 2)
        return inX < kWidth / 2 ? kTopLeft : kTopRight;
    return inX < kWidth / 2 ? kBottomLeft : kBottomRight;
}

// Whether a point from where the pattern starts lies within `margin` points
// of a line between the picture's quadrants, where sampling may blend them.
bool nearQuadrantEdge(double x, double y, double margin)
{
    const auto near = [margin](double value, double step) {
        const double off = std::remainder(value, step);
        return std::abs(off) < margin;
    };
    return near(x, kWidth / 2) || near(y, kHeight / 2);
}

// The first pixel, `scale` of them a point, whose colour is not what
// `expected` says of the point at its centre; empty when all are. `expected`
// answers false for pixels it does not judge (edges that blend).
std::string firstMismatch(const PixelProbe& pixels, double scale,
                          const std::function<bool(double x, double y, Rgba& colour)>& expected)
{
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            Rgba want{};
            if (!expected((x + 0.5) / scale, (y + 0.5) / scale, want) || nearly(pixels.at(x, y), want))
                continue;
            std::ostringstream text;
            text << "pixel (" << x << ", " << y << ") is " << pixels.at(x, y) << ", not " << want;
            return text.str();
        }
    return "";
}

TEST(UIColorTest, PatternBackgroundRepeatsThePictureFromTheViewsCorner)
{
    const struct {
        double pictureScale, screenScale;
    } cases[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture @" << c.pictureScale << "x, screen @" << c.screenScale << "x");
        auto root = makeRef<UIView>(CGRectMake(0, 0, 100, 80));
        root->setBackgroundColor(UIColor::whiteColor());
        const CGRect frame = CGRectMake(7, 5, 70, 50);
        auto patterned = makeRef<UIView>(frame);
        patterned->setBackgroundColor(UIColor::colorWithPatternImage(quadrants(c.pictureScale)));
        root->addSubview(patterned);
        Ref<UIImage> shot = UIViewSnapshot::imageOfView(root.get(), c.screenScale);
        ASSERT_TRUE(shot);
        const TestBitmap bitmap(shot->CGImage());
        ASSERT_EQ(bitmap.pixels().width(), 100 * c.screenScale);
        EXPECT_EQ(firstMismatch(bitmap.pixels(), c.screenScale, [&](double x, double y, Rgba& colour) {
                      if (!CGRectContainsPoint(frame, CGPointMake(x, y))) {
                          colour = kWhite;
                          return true;
                      }
                      // A picture enlarged is interpolated across a picture pixel.
                      const double x0 = x - frame.origin.x, y0 = y - frame.origin.y;
                      colour = quadrantAt(x0, y0);
                      return c.screenScale <= c.pictureScale || !nearQuadrantEdge(x0, y0, 1 / c.pictureScale);
                  }),
                  "");
    }
}

TEST(UIColorTest, PatternPaintsFillsAndStrokesWithThePicture)
{
    // A half-transparent pattern stays one: the picture at half strength.
    const struct {
        const char* name;
        void (UIColor::*set)() const;
        bool stroke;
        double alpha;
    } cases[] = {
        {"setFill, fill", &UIColor::setFill, false, 1},
        {"set, fill", &UIColor::set, false, 1},
        {"setStroke, stroke", &UIColor::setStroke, true, 1},
        {"set, stroke", &UIColor::set, true, 1},
        {"setFill at half alpha, fill", &UIColor::setFill, false, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<UIColor> pattern = UIColor::colorWithPatternImage(quadrants(1))->colorWithAlphaComponent(c.alpha);
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(60, 40), false, 1);
        CGContextRef context = UIGraphicsGetCurrentContext();
        // The pattern starts where the user space does when it is set.
        CGContextTranslateCTM(context, 5, 3);
        UIColor::blackColor()->set();
        (pattern.get()->*c.set)();
        if (c.stroke) {
            CGContextSetLineWidth(context, 10);
            CGContextMoveToPoint(context, 0, 20);
            CGContextAddLineToPoint(context, 50, 20);
            CGContextStrokePath(context);
        } else {
            CGContextFillEllipseInRect(context, CGRectMake(0, 0, 50, 30));
        }
        Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        const TestBitmap bitmap(picture->CGImage());
        const auto strength = [&](uint8_t channel) { return static_cast<uint8_t>(std::lround(channel * c.alpha)); };
        EXPECT_EQ(firstMismatch(bitmap.pixels(), 1, [&](double x, double y, Rgba& colour) {
                      const double u = x - 5, v = y - 3;
                      // Distance from the painted shape's edge, in points; inside is negative.
                      const double edge = c.stroke ? std::max(std::abs(v - 20) - 5, std::max(-u, u - 50))
                                                   : (std::hypot((u - 25) / 25, (v - 15) / 15) - 1) * 15;
                      if (std::abs(edge) < 1.5)
                          return false;
                      const Rgba inside = quadrantAt(u, v);
                      colour = edge < 0 ? Rgba{strength(inside.r), strength(inside.g), strength(inside.b),
                                               strength(inside.a)}
                                        : kClear;
                      return true;
                  }),
                  "");
    }
}

TEST(UIColorTest, PatternColoursCompareByTheirPicture)
{
    Ref<UIImage> picture = quadrants(1);
    Ref<UIColor> pattern = UIColor::colorWithPatternImage(picture);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->patternImage(), picture.get());
    EXPECT_EQ(UIColor::blackColor()->patternImage(), nullptr);

    Ref<UIColor> again = UIColor::colorWithPatternImage(picture);
    EXPECT_TRUE(pattern->isEqual(again.get()));
    EXPECT_EQ(pattern->hash(), again->hash());
    EXPECT_TRUE(pattern->isEqual(pattern->colorWithAlphaComponent(1).get()));

    // Black has the same components as a pattern colour, and another picture
    // of the same pixels is still another picture.
    const struct {
        const char* name;
        Ref<UIColor> other;
    } different[] = {
        {"opaque black", UIColor::blackColor()},
        {"another picture", UIColor::colorWithPatternImage(quadrants(1))},
        {"the same picture faded", pattern->colorWithAlphaComponent(0.5)},
    };
    for (const auto& d : different) {
        SCOPED_TRACE(d.name);
        EXPECT_FALSE(pattern->isEqual(d.other.get()));
        EXPECT_FALSE(d.other->isEqual(pattern.get()));
    }
    EXPECT_EQ(pattern->colorWithAlphaComponent(0.5)->patternImage(), picture.get());

    // The platform's pattern colour has no colour components, only its alpha.
    EXPECT_EQ(pattern->red(), 0);
    EXPECT_EQ(pattern->green(), 0);
    EXPECT_EQ(pattern->blue(), 0);
    EXPECT_EQ(pattern->alpha(), 1);
    EXPECT_NE(pattern->description().find("pattern"), std::string::npos) << pattern->description();
    EXPECT_NE(pattern->description().find("20 x 12"), std::string::npos) << pattern->description();
}

TEST(UIColorTest, NoPatternWithoutAPicture)
{
    EXPECT_FALSE(UIColor::colorWithPatternImage(nullptr));
    EXPECT_FALSE(UIColor::colorWithPatternImage(UIImage::imageWithSize(CGSizeMake(0, 0))));
}

} // namespace
