#include "platform/graphics/ScaledImageCache.h"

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

// Fine stripes and rings, so that any other filtering or any shift of a
// pixel shows; `alpha` below 1 makes it translucent.
CGImageRef texture(double alpha)
{
    return pictureOf(64, 64, [alpha](CGContextRef c) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                CGContextSetRGBFillColor(c, (x % 3) / 2.0, std::fabs(std::sin((x * x + y * y) / 50.0)),
                                         (y % 5) / 4.0, alpha);
                CGContextFillRect(c, CGRectMake(x, y, 1, 1));
            }
    });
}

// A small opaque mark far inside a clear picture, drawn from its covered part.
CGImageRef mark()
{
    return pictureOf(80, 60, [](CGContextRef c) {
        CGContextSetRGBFillColor(c, 0.9, 0.2, 0.1, 1);
        CGContextFillEllipseInRect(c, CGRectMake(30, 20, 17, 13));
    });
}

cairo_operator_t operatorOf(CGBlendMode mode) { return mode == kCGBlendModeCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER; }

// Each case draws its picture twice: the first draw may make the shrunk copy,
// the second reuses it. The pictures are shared between cases, so a copy of
// one size is there when the next case asks for another.
TEST(ScaledImageCacheTest, ShrunkPicturesLookAsIfDrawnWholeEveryTime)
{
    CGImageRef opaque = texture(1), translucent = texture(0.6), small = mark();
    struct Case {
        std::string name;
        CGImageRef picture;
        CGRect rect;  // y up, in a 120 × 100 target
        CGBlendMode mode;
    };
    const std::vector<Case> cases = {
        {"halved on whole pixels", opaque, CGRectMake(10, 20, 32, 32), kCGBlendModeNormal},
        {"shrunk unevenly", opaque, CGRectMake(7, 3, 48, 40), kCGBlendModeNormal},
        {"halved again", opaque, CGRectMake(60, 50, 32, 32), kCGBlendModeNormal},
        {"shrunk between pixels", opaque, CGRectMake(13.5, 20.25, 32, 32), kCGBlendModeNormal},
        {"shrunk in one direction", opaque, CGRectMake(30, 10, 64, 51), kCGBlendModeNormal},
        {"enlarged", opaque, CGRectMake(0, 0, 100, 90), kCGBlendModeNormal},
        {"translucent over the background", translucent, CGRectMake(21, 17, 40, 30), kCGBlendModeNormal},
        {"translucent copied over it", translucent, CGRectMake(21, 17, 40, 30), kCGBlendModeCopy},
        {"a mark in a clear picture", small, CGRectMake(5, 5, 40, 30), kCGBlendModeNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first draw" : "second draw");
            TestBitmap drawn(120, 100), whole(120, 100);
            for (CGContextRef target : {drawn.context(), whole.context()}) {
                CGContextSetRGBFillColor(target, 0.2, 0.5, 0.3, 1);
                CGContextFillRect(target, CGRectMake(0, 0, 120, 100));
            }
            const Rgba background = whole.at(0, 0);
            CGContextSetBlendMode(drawn.context(), c.mode);
            CGContextDrawImage(drawn.context(), c.rect, c.picture);
            drawWhole(whole.context(), c.rect, c.picture, operatorOf(c.mode));
            int changed = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x) {
                    const Rgba expected = whole.at(x, y);
                    // Within two steps: Cairo finds where a target pixel samples
                    // the picture in fixed point, which rounds the shift apart.
                    ASSERT_TRUE(nearly(drawn.at(x, y), expected))
                        << x << ", " << y << ": " << drawn.at(x, y) << " instead of " << expected;
                    changed += expected == background ? 0 : 1;
                }
            EXPECT_GT(changed, 0) << "the picture drew nothing";
        }
    }
    for (CGImageRef picture : {opaque, translucent, small})
        CGImageRelease(picture);
}

// Paints the copy in one colour and counts the paintings.
struct CountingPaint {
    int* count;
    void operator()(cairo_t* cairo) const
    {
        ++*count;
        cairo_set_source_rgb(cairo, 0, 0, 1);
        cairo_paint(cairo);
    }
};

uint32_t firstPixel(cairo_surface_t* surface)
{
    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
}

TEST(ScaledImageCacheTest, KeepsTheSizesUsedLastAndPaintsEachOnce)
{
    ScaledImageCache cache;
    int painted = 0;
    const CountingPaint paint{&painted};
    auto use = [&](int width, int filter = CAIRO_FILTER_GOOD) {
        cairo_surface_t* copy = cache.copy(width, 10, filter, paint);
        EXPECT_NE(copy, nullptr);
        if (copy) {
            EXPECT_EQ(cairo_image_surface_get_width(copy), width);
            cairo_surface_destroy(copy);
        }
    };
    for (int width = 1; width <= int(ScaledImageCache::kSizes); ++width)
        use(width);
    EXPECT_EQ(painted, int(ScaledImageCache::kSizes));
    use(1);  // kept, and now the most recently used
    EXPECT_EQ(painted, int(ScaledImageCache::kSizes)) << "a kept size is not painted again";
    use(1, CAIRO_FILTER_BEST);  // the same size through another filter is another copy
    EXPECT_EQ(painted, int(ScaledImageCache::kSizes) + 1);
    use(1);
    EXPECT_EQ(painted, int(ScaledImageCache::kSizes) + 1) << "the size used just before stayed";
    use(2);
    EXPECT_EQ(painted, int(ScaledImageCache::kSizes) + 2) << "the least recently used size made room";
}

TEST(ScaledImageCacheTest, CopyHandedOutOutlivesItsPlaceInTheCache)
{
    ScaledImageCache cache;
    int painted = 0;
    cairo_surface_t* held = cache.copy(3, 3, CAIRO_FILTER_GOOD, CountingPaint{&painted});
    ASSERT_NE(held, nullptr);
    for (int width = 4; width < 4 + int(ScaledImageCache::kSizes); ++width)
        cairo_surface_destroy(cache.copy(width, 3, CAIRO_FILTER_GOOD, CountingPaint{&painted}));
    EXPECT_EQ(firstPixel(held), 0xFF0000FFu) << "the copy pushed out is still the painted one";
    cairo_surface_destroy(held);
}

TEST(ScaledImageCacheTest, SizeCairoCannotMakeGivesNoCopy)
{
    ScaledImageCache cache;
    int painted = 0;
    EXPECT_EQ(cache.copy(40000, 1, CAIRO_FILTER_GOOD, CountingPaint{&painted}), nullptr);
    EXPECT_EQ(painted, 0);
}

} // namespace
