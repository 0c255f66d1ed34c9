#include "platform/graphics/ImageCoverage.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/ImageDrawingTestSupport.h"
#include "platform/testing/TestBitmap.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

CGImageRef pictureWithPixel(int width, int height, int x, int y)
{
    // y-up user space: row y from the top is user y height − 1 − y.
    return pictureOf(width, height, [&](CGContextRef c) {
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(x, height - 1 - y, 1, 1));
    });
}

// A thin slanted needle with a soft tip in the middle of a large clear picture.
CGImageRef needle()
{
    return pictureOf(160, 120, [](CGContextRef c) {
        CGContextSetRGBStrokeColor(c, 0.9, 0.8, 0.1, 1);
        CGContextSetLineWidth(c, 3);
        CGContextMoveToPoint(c, 70, 20);
        CGContextAddLineToPoint(c, 95, 100);
        CGContextStrokePath(c);
        CGContextSetRGBFillColor(c, 0.2, 0.4, 1, 0.6);
        CGContextFillEllipseInRect(c, CGRectMake(60, 50, 14, 9));
    });
}

// Opaque up to the right and top edges, as a bar picture is.
CGImageRef edgeBar()
{
    return pictureOf(90, 60, [](CGContextRef c) {
        CGContextSetRGBFillColor(c, 0.1, 0.7, 0.3, 1);
        CGContextFillRect(c, CGRectMake(50, 10, 40, 50));
    });
}

TEST(ImageCoverageTest, PartHoldsEveryDrawnPixelWithAClearMarginCutAtTheEdges)
{
    struct Case {
        std::string name;
        int x, y;
        CGRect part;
        int clearance;
    };
    const std::vector<Case> cases = {
        {"inside", 50, 40, CGRectMake(34, 24, 33, 33), 16},
        {"near the top left", 2, 3, CGRectMake(0, 0, 19, 20), 2},
        {"on the bottom right", 119, 89, CGRectMake(103, 73, 17, 17), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGImageRef image = pictureWithPixel(120, 90, c.x, c.y);
        const ImageCoverage& coverage = image->coverage();
        ASSERT_FALSE(coverage.isEmpty());
        EXPECT_TRUE(CGRectEqualToRect(coverage.partRect(), c.part));
        EXPECT_EQ(coverage.clearance(), c.clearance);
        // The part shares the picture's pixels: the opaque one is found at its place.
        cairo_surface_t* part = coverage.part();
        const auto* row = cairo_image_surface_get_data(part) +
                          (c.y - static_cast<int>(c.part.origin.y)) * cairo_image_surface_get_stride(part);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[c.x - static_cast<int>(c.part.origin.x)], 0xFFFF0000u);
        CGImageRelease(image);
    }
}

TEST(ImageCoverageTest, ClearPictureHasNothingToDraw)
{
    CGImageRef image = pictureOf(40, 30, [](CGContextRef) {});
    EXPECT_TRUE(image->coverage().isEmpty());
    TestBitmap target(40, 30);
    CGContextSetRGBFillColor(target.context(), 0, 0, 1, 1);
    CGContextFillRect(target.context(), CGRectMake(0, 0, 40, 30));
    CGContextDrawImage(target.context(), CGRectMake(0, 0, 40, 30), image);
    EXPECT_EQ(target.at(20, 15), kOpaqueBlue);
    CGImageRelease(image);
}

TEST(ImageCoverageTest, TurnedAndScaledPicturesLookAsIfDrawnWhole)
{
    struct Case {
        std::string name;
        CGImageRef (*picture)();
        double degrees, scale, x, y;
    };
    const std::vector<Case> cases = {
        {"needle upright", needle, 0, 1, 20, 30},
        {"needle turned", needle, 33, 1, 100.3, 40.6},
        {"needle turned and halved", needle, 200, 0.5, 110, 120},
        {"needle enlarged", needle, -75, 2.5, 60, 70},
        {"needle shrunk far", needle, 10, 0.08, 100, 100},
        {"bar at the edge turned", edgeBar, 47, 1, 90, 50},
        {"bar at the edge shrunk", edgeBar, 0, 0.4, 31.5, 12.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGImageRef image = c.picture();
        const CGRect rect = CGRectMake(-double(image->width()) / 2, -double(image->height()) / 2,
                                       double(image->width()), double(image->height()));
        TestBitmap drawn(200, 200), whole(200, 200);
        for (CGContextRef target : {drawn.context(), whole.context()}) {
            CGContextSetRGBFillColor(target, 0.3, 0.3, 0.3, 1);
            CGContextFillRect(target, CGRectMake(0, 0, 200, 200));
            CGContextTranslateCTM(target, c.x, c.y);
            CGContextRotateCTM(target, c.degrees * M_PI / 180);
            CGContextScaleCTM(target, c.scale, c.scale);
        }
        const Rgba background = whole.at(0, 0);
        CGContextDrawImage(drawn.context(), rect, image);
        drawWhole(whole.context(), rect, image);
        int changed = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                const Rgba expected = whole.at(x, y);
                ASSERT_TRUE(nearly(drawn.at(x, y), expected, 2)) << x << ", " << y << ": " << drawn.at(x, y)
                                                                 << " instead of " << expected;
                changed += expected == background ? 0 : 1;
            }
        EXPECT_GT(changed, 0) << "the picture drew nothing";
        CGImageRelease(image);
    }
}

} // namespace
