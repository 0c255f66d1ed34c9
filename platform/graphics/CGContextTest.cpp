#include "platform/graphics/CGContext.h"

#include "platform/graphics/TextDrawing.h"
#include "platform/testing/TestBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

TEST(CGBitmapContextTest, RefusesSizesItCannotHold)
{
    struct Case {
        const char* what;
        std::size_t width, height, bytesPerRow, bitsPerComponent;
        CGBitmapInfo info;
    };
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    const Case cases[] = {
        {"zero width", 0, 10, 0, 8, kCGImageAlphaPremultipliedLast},
        {"zero height", 10, 0, 0, 8, kCGImageAlphaPremultipliedLast},
        {"negative width seen unsigned", static_cast<std::size_t>(-5), 10, 0, 8, kCGImageAlphaPremultipliedLast},
        {"side beyond Cairo's", 40000, 1, 0, 8, kCGImageAlphaPremultipliedLast},
        {"row stride below width × 4", 10, 10, 39, 8, kCGImageAlphaPremultipliedLast},
        {"stride × height overflows", 10, 30000, huge / 2, 8, kCGImageAlphaPremultipliedLast},
        {"16-bit components", 10, 10, 0, 16, kCGImageAlphaPremultipliedLast},
        {"no alpha", 10, 10, 0, 8, 0},
    };
    for (const Case& c : cases) {
        CGContextRef context =
            CGBitmapContextCreate(nullptr, c.width, c.height, c.bitsPerComponent, c.bytesPerRow, nullptr, c.info);
        EXPECT_EQ(context, nullptr) << c.what;
        CGContextRelease(context);
    }
}

TEST(CGBitmapContextTest, NewBitmapIsTransparentWithItsSizes)
{
    TestBitmap bitmap(5, 3);
    ASSERT_NE(bitmap.context(), nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(bitmap.context()), 5u);
    EXPECT_EQ(CGBitmapContextGetHeight(bitmap.context()), 3u);
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(bitmap.context()), 20u);
    EXPECT_EQ(bitmap.pixels().coveredIn(0, 0, 5, 3), 0);
}

// The same L drawn in a fresh context (y up) and in one flipped the way views
// draw (y down): the foot of the L lies at the bottom of the picture in the
// first and at the top in the second.
TEST(CGBitmapContextTest, UserSpaceIsYUpUntilFlipped)
{
    auto drawL = [](CGContextRef c) {
        CGContextSetRGBFillColor(c, 1, 0, 0, 1);
        CGContextFillRect(c, CGRectMake(0, 0, 4, 12));  // stem
        CGContextFillRect(c, CGRectMake(0, 0, 10, 3));  // foot, along y = 0
    };
    TestBitmap up(16, 16);
    drawL(up.context());
    EXPECT_EQ(up.at(8, 14), kOpaqueRed) << "foot in the bottom rows";
    EXPECT_EQ(up.at(8, 1), kClear);
    EXPECT_EQ(up.at(2, 5), kOpaqueRed) << "stem reaches up to row 4";
    EXPECT_EQ(up.at(2, 2), kClear);

    TestBitmap down(16, 16);
    CGContextTranslateCTM(down.context(), 0, 16);
    CGContextScaleCTM(down.context(), 1, -1);
    drawL(down.context());
    EXPECT_EQ(down.at(8, 1), kOpaqueRed) << "foot in the top rows";
    EXPECT_EQ(down.at(8, 14), kClear);
    EXPECT_EQ(down.at(2, 10), kOpaqueRed);
    EXPECT_EQ(down.at(2, 13), kClear);

    EXPECT_TRUE(CGAffineTransformIsIdentity(CGContextGetCTM(up.context())));
    EXPECT_TRUE(CGAffineTransformEqualToTransform(CGContextGetCTM(down.context()),
                                                  CGAffineTransformMake(1, 0, 0, -1, 0, 16)));
}

TEST(CGBitmapContextTest, MemoryHasTheAskedByteOrder)
{
    struct Case {
        CGBitmapInfo info;
        uint8_t expected[4];
    };
    const Case cases[] = {
        {kCGImageAlphaPremultipliedLast, {255, 0, 0, 255}},
        {kCGImageAlphaPremultipliedFirst, {255, 255, 0, 0}},
        {kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, {0, 0, 255, 255}},
        {kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> memory(2 * 2 * 4, 0);
        CGContextRef context = CGBitmapContextCreate(memory.data(), 2, 2, 8, 8, nullptr, c.info);
        ASSERT_NE(context, nullptr);
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 2, 2));
        EXPECT_EQ(CGBitmapContextGetData(context), memory.data());
        EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 4),
                  std::vector<uint8_t>(c.expected, c.expected + 4))
            << "bitmap info " << c.info;
        CGContextRelease(context);
    }
}

TEST(CGBitmapContextTest, PixelsWrittenByTheCallerSurviveLaterDrawing)
{
    TestBitmap bitmap(4, 4);
    auto* bytes = static_cast<uint8_t*>(CGBitmapContextGetData(bitmap.context()));
    const uint8_t green[4] = {0, 255, 0, 255};
    std::copy(green, green + 4, bytes); // top-left pixel
    CGContextSetRGBFillColor(bitmap.context(), 0, 0, 1, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(2, 0, 2, 2)); // bottom-right quarter
    EXPECT_EQ(bitmap.at(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(bitmap.at(3, 3), kOpaqueBlue);

    std::copy(green, green + 4, static_cast<uint8_t*>(CGBitmapContextGetData(bitmap.context())) + 4);
    CGImageRef image = CGBitmapContextCreateImage(bitmap.context());
    TestBitmap copy(4, 4);
    CGContextDrawImage(copy.context(), CGRectMake(0, 0, 4, 4), image);
    CGImageRelease(image);
    EXPECT_EQ(copy.at(1, 0), (Rgba{0, 255, 0, 255})) << "the image holds the caller's write";
    EXPECT_EQ(copy.at(3, 3), kOpaqueBlue) << "and the drawing";
}

// The picture of a bitmap context, its rows packed.
std::vector<uint8_t> pictureOf(CGContextRef c)
{
    const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(c));
    const std::size_t rowBytes = CGBitmapContextGetWidth(c) * 4;
    std::vector<uint8_t> picture;
    for (std::size_t row = 0; row < CGBitmapContextGetHeight(c); ++row)
        picture.insert(picture.end(), data + row * CGBitmapContextGetBytesPerRow(c),
                       data + row * CGBitmapContextGetBytesPerRow(c) + rowBytes);
    return picture;
}

std::vector<uint8_t> pictureOf(CGImageRef image)
{
    TestBitmap bitmap(image);
    return pictureOf(bitmap.context());
}

// Memory handed to a new context may hold a picture already, down to one
// byte of the last pixel: drawing keeps it, while a clear one stays clear.
TEST(CGBitmapContextTest, DrawingKeepsWhatTheGivenMemoryHeld)
{
    struct Case {
        const char* what;
        std::size_t offset; // of the one byte set, in the 3 × 3 picture with 16-byte rows
        bool inPicture;
    };
    const Case cases[] = {
        {"first byte", 0, true},
        {"alpha of the last pixel", 2 * 16 + 2 * 4 + 3, true},
        {"a middle pixel", 16 + 4 + 1, true},
        {"row padding only", 16 + 12, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> memory(3 * 16, 0);
        memory[c.offset] = 200;
        CGContextRef context = CGBitmapContextCreate(memory.data(), 3, 3, 8, 16, nullptr, kCGImageAlphaPremultipliedLast);
        ASSERT_NE(context, nullptr);
        CGContextSetRGBFillColor(context, 0, 0, 1, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 1, 1)); // bottom-left pixel, offset 32
        CGContextRef copy = CGBitmapContextCreate(nullptr, 3, 3, 8, 0, nullptr, kCGImageAlphaPremultipliedLast);
        CGImageRef image = CGBitmapContextCreateImage(context);
        CGContextDrawImage(copy, CGRectMake(0, 0, 3, 3), image);
        CGImageRelease(image);
        const auto* drawn = static_cast<const uint8_t*>(CGBitmapContextGetData(copy));
        const std::size_t row = c.offset / 16, column = c.offset % 16;
        if (c.inPicture)
            EXPECT_EQ(drawn[row * 12 + column], 200) << c.what;
        else
            EXPECT_EQ(std::count(drawn, drawn + 36, 0), 36 - 2) << c.what << ": only the blue pixel drawn";
        EXPECT_EQ(drawn[2 * 12 + 2], 255) << c.what << ": the blue pixel";
        CGContextRelease(copy);
        CGContextRelease(context);
    }
}

// The picture taken from the given memory into an image is gone once the
// caller clears that memory: the next drawing starts from the clear memory.
TEST(CGBitmapContextTest, MemoryClearedAfterAnImageStaysClear)
{
    std::vector<uint8_t> memory(4 * 4 * 4, 0);
    memory[0] = memory[3] = 255; // top-left pixel red
    CGContextRef context = CGBitmapContextCreate(memory.data(), 4, 4, 8, 16, nullptr, kCGImageAlphaPremultipliedLast);
    ASSERT_NE(context, nullptr);
    CGImageRef before = CGBitmapContextCreateImage(context);
    EXPECT_EQ(pictureOf(before)[0], 255) << "the image has the memory's picture";
    std::memset(CGBitmapContextGetData(context), 0, memory.size());
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRectMake(3, 0, 1, 1)); // bottom-right pixel
    CGImageRef after = CGBitmapContextCreateImage(context);
    const std::vector<uint8_t> picture = pictureOf(after);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0), 64 - 2) << "only the blue pixel";
    EXPECT_EQ(pictureOf(before)[0], 255) << "the first image is kept";
    CGImageRelease(before);
    CGImageRelease(after);
    CGContextRelease(context);
}

// One drawing in steps, once straight through and once with the pixels read
// and written and an image taken between every two steps (with clips, a
// turned CTM, saved levels and a path under way at the time). Each image
// keeps the picture of its moment while the drawing goes on, and the drawing
// ends as it does straight through.
TEST(CGBitmapContextTest, ImagesAndReadsBetweenStepsChangeNeitherTheImagesNorTheDrawing)
{
    CTFontRef font = CTFontCreateWithName("Helvetica", 14);
    ASSERT_NE(font, nullptr);
    struct Step {
        const char* what;
        bool draws;
        std::function<void(CGContextRef)> run;
    };
    const std::vector<Step> steps = {
        {"background", true,
         [](CGContextRef c) {
             CGContextSetRGBFillColor(c, 0, 0, 1, 0.5);
             CGContextFillRect(c, CGRectMake(0, 0, 40, 64));
         }},
        {"clipped and turned", true,
         [](CGContextRef c) {
             CGContextSaveGState(c);
             CGContextClipToRect(c, CGRectMake(8, 8, 44, 44));
             CGContextTranslateCTM(c, 32, 32);
             CGContextRotateCTM(c, 0.4);
             CGContextSetRGBFillColor(c, 1, 0, 0, 1);
             CGContextFillRect(c, CGRectMake(-30, -6, 60, 12));
         }},
        {"path begun", false, [](CGContextRef c) { CGContextAddEllipseInRect(c, CGRectMake(-20, -12, 40, 24)); }},
        {"path clipped even-odd", true,
         [](CGContextRef c) {
             CGContextSaveGState(c);
             CGContextAddRect(c, CGRectMake(-8, -8, 16, 16));
             CGContextEOClip(c);
             CGContextSetRGBFillColor(c, 0, 1, 0, 1);
             CGContextFillRect(c, CGRectMake(-32, -32, 64, 64));
         }},
        {"text in the clip", true,
         [font](CGContextRef c) {
             CGContextSetRGBFillColor(c, 0, 0, 0, 1);
             drawTextInRect(c, "Ag", font, CGRectMake(-20, -10, 40, 20), kTextLineBreakClip, kTextAlignmentCenter);
         }},
        {"levels restored", true,
         [](CGContextRef c) {
             CGContextRestoreGState(c);
             CGContextRestoreGState(c);
             CGContextSetRGBFillColor(c, 1, 1, 0, 1);
             CGContextFillRect(c, CGRectMake(52, 52, 12, 12));
         }},
        {"written by the caller", true,
         [](CGContextRef c) {
             auto* bytes = static_cast<uint8_t*>(CGBitmapContextGetData(c));
             const uint8_t magenta[4] = {255, 0, 255, 255};
             std::memcpy(bytes + 5 * CGBitmapContextGetBytesPerRow(c) + 60 * 4, magenta, 4);
         }},
        {"stroked across", true,
         [](CGContextRef c) {
             CGContextSetRGBStrokeColor(c, 0, 0.5, 0.5, 1);
             CGContextSetLineWidth(c, 3);
             CGContextMoveToPoint(c, 0, 0);
             CGContextAddLineToPoint(c, 64, 64);
             CGContextStrokePath(c);
         }},
    };

    // The picture after the first n steps, drawn straight through.
    auto pictureAfter = [&](std::size_t n) {
        TestBitmap bitmap(64, 64);
        for (std::size_t i = 0; i < n; ++i)
            steps[i].run(bitmap.context());
        return pictureOf(bitmap.context());
    };

    std::vector<CGImageRef> images;
    auto* watched = new TestBitmap(64, 64);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].run(watched->context());
        const std::vector<uint8_t> expected = pictureAfter(i + 1);
        if (steps[i].draws) {
            EXPECT_NE(expected, pictureAfter(i)) << steps[i].what << " draws something";
        }
        EXPECT_EQ(pictureOf(watched->context()), expected) << "read after " << steps[i].what;
        images.push_back(CGBitmapContextCreateImage(watched->context()));
        ASSERT_NE(images.back(), nullptr);
    }
    EXPECT_EQ(pictureOf(images.back()), pictureAfter(steps.size())) << "the last image";
    delete watched;
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(pictureOf(images[i]), pictureAfter(i + 1)) << "image after " << steps[i].what;
        CGImageRelease(images[i]);
    }
    CTFontRelease(font);
}

TEST(CGContextTest, FillPaintsInsideOnly)
{
    TestBitmap bitmap(20, 20);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextAddEllipseInRect(bitmap.context(), CGRectMake(5, 5, 10, 10));
    CGContextFillPath(bitmap.context());
    EXPECT_EQ(bitmap.at(10, 10), kOpaqueRed);
    EXPECT_EQ(bitmap.at(5, 5), kClear) << "outside the circle, inside its box";
    EXPECT_EQ(bitmap.at(2, 10), kClear);
}

TEST(CGContextTest, WindingAndEvenOddFillsDifferOnANestedSquare)
{
    for (const bool evenOdd : {false, true}) {
        TestBitmap bitmap(20, 20);
        CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
        CGContextAddRect(bitmap.context(), CGRectMake(0, 0, 20, 20));
        CGContextAddRect(bitmap.context(), CGRectMake(5, 5, 10, 10));
        evenOdd ? CGContextEOFillPath(bitmap.context()) : CGContextFillPath(bitmap.context());
        EXPECT_EQ(bitmap.at(10, 10), evenOdd ? kClear : kOpaqueRed);
        EXPECT_EQ(bitmap.at(2, 2), kOpaqueRed);
    }
}

TEST(CGContextTest, StrokeCoversItsWidthAcrossTheLine)
{
    TestBitmap bitmap(20, 20);
    CGContextSetRGBStrokeColor(bitmap.context(), 0, 0, 1, 1);
    CGContextSetLineWidth(bitmap.context(), 4);
    CGContextMoveToPoint(bitmap.context(), 0, 10);
    CGContextAddLineToPoint(bitmap.context(), 20, 10);
    CGContextStrokePath(bitmap.context());
    // y 8 to 12 in user space are memory rows 8 to 11.
    for (int row = 8; row < 12; ++row)
        EXPECT_EQ(bitmap.at(10, row), kOpaqueBlue) << row;
    EXPECT_EQ(bitmap.at(10, 7), kClear);
    EXPECT_EQ(bitmap.at(10, 12), kClear);
}

TEST(CGContextTest, DashesLeaveGapsFromPhaseZero)
{
    TestBitmap bitmap(40, 4);
    const CGFloat dash[] = {5, 5};
    CGContextSetLineDash(bitmap.context(), 0, dash, 2);
    CGContextSetLineWidth(bitmap.context(), 2);
    CGContextSetRGBStrokeColor(bitmap.context(), 1, 0, 0, 1);
    CGContextMoveToPoint(bitmap.context(), 0, 2);
    CGContextAddLineToPoint(bitmap.context(), 40, 2);
    CGContextStrokePath(bitmap.context());
    EXPECT_EQ(bitmap.at(2, 1), kOpaqueRed);
    EXPECT_EQ(bitmap.at(7, 1), kClear);
    EXPECT_EQ(bitmap.at(12, 1), kOpaqueRed);
}

TEST(CGContextTest, ClipLimitsDrawingUntilRestored)
{
    TestBitmap bitmap(20, 20);
    CGContextSaveGState(bitmap.context());
    CGContextClipToRect(bitmap.context(), CGRectMake(0, 0, 10, 20));
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(0, 0, 20, 20));
    CGContextRestoreGState(bitmap.context());
    EXPECT_EQ(bitmap.at(5, 5), kOpaqueRed);
    EXPECT_EQ(bitmap.at(15, 5), kClear);

    // The fill colour came back with the state too: black, the default.
    CGContextFillRect(bitmap.context(), CGRectMake(10, 0, 10, 20));
    EXPECT_EQ(bitmap.at(15, 5), (Rgba{0, 0, 0, 255}));
}

TEST(CGContextTest, ClearRectMakesTransparent)
{
    TestBitmap bitmap(10, 10);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(0, 0, 10, 10));
    CGContextClearRect(bitmap.context(), CGRectMake(0, 0, 5, 10));
    EXPECT_EQ(bitmap.at(2, 2), kClear);
    EXPECT_EQ(bitmap.at(7, 2), kOpaqueRed);
}

TEST(CGContextTest, AntialiasingOffGivesHardEdges)
{
    TestBitmap bitmap(10, 10);
    CGContextSetShouldAntialias(bitmap.context(), false);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillEllipseInRect(bitmap.context(), CGRectMake(0.5, 0.5, 9, 9));
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 10; ++x) {
            const uint8_t alpha = bitmap.at(x, row).a;
            EXPECT_TRUE(alpha == 0 || alpha == 255) << x << "," << row;
        }
}

void linearRgba(void* info, const CGFloat* in, CGFloat* out)
{
    const auto* ends = static_cast<const CGFloat*>(info);
    for (int i = 0; i < 4; ++i)
        out[i] = ends[i] * (1 - in[0]) + ends[4 + i] * in[0];
}

TEST(CGContextTest, AxialShadingRunsFromStartToEndColourAndNotBeyond)
{
    TestBitmap bitmap(10, 100);
    CGFloat ends[8] = {1, 0, 0, 1, 0, 0, 1, 1}; // red to blue
    const CGFloat domain[] = {0, 1};
    const CGFloat range[] = {0, 1, 0, 1, 0, 1, 0, 1};
    const CGFunctionCallbacks callbacks = {0, linearRgba, nullptr};
    CGFunctionRef function = CGFunctionCreate(ends, 1, domain, 4, range, &callbacks);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGShadingRef shading = CGShadingCreateAxial(space, CGPointMake(0, 20), CGPointMake(0, 80), function, false, false);
    ASSERT_NE(shading, nullptr);
    CGContextDrawShading(bitmap.context(), shading);
    CGShadingRelease(shading);
    CGColorSpaceRelease(space);
    CGFunctionRelease(function);

    EXPECT_TRUE(nearly(bitmap.at(5, 79), kOpaqueRed, 8)) << bitmap.at(5, 79) << " at the start, y = 20";
    EXPECT_TRUE(nearly(bitmap.at(5, 20), kOpaqueBlue, 8)) << bitmap.at(5, 20) << " at the end, y = 80";
    const Rgba middle = bitmap.at(5, 50);
    EXPECT_NEAR(middle.r, 128, 10);
    EXPECT_NEAR(middle.b, 128, 10);
    EXPECT_EQ(bitmap.at(5, 95), kClear) << "before the start";
    EXPECT_EQ(bitmap.at(5, 5), kClear) << "past the end";
}

TEST(CGContextTest, ShadingExtendedAtOneEndOnlyIsRefused)
{
    const CGFunctionCallbacks callbacks = {0, linearRgba, nullptr};
    CGFloat ends[8] = {};
    CGFunctionRef function = CGFunctionCreate(ends, 1, nullptr, 4, nullptr, &callbacks);
    EXPECT_EQ(CGShadingCreateAxial(nullptr, {0, 0}, {0, 1}, function, true, false), nullptr);
    CGFunctionRelease(function);
}

void drawCheckerCell(void*, CGContext* cell)
{
    // A red square in the lower left quarter of an 8 × 8 cell, y up.
    CGContextSetRGBFillColor(cell, 1, 0, 0, 1);
    CGContextFillRect(cell, CGRectMake(0, 0, 4, 4));
}

TEST(CGContextTest, PatternTilesFromTheBaseSpaceWhateverTheCTM)
{
    const CGPatternCallbacks callbacks = {0, drawCheckerCell, nullptr};
    CGPatternRef pattern = CGPatternCreate(nullptr, CGRectMake(0, 0, 8, 8), CGAffineTransformIdentity, 8, 8,
                                           kCGPatternTilingConstantSpacing, true, &callbacks);
    TestBitmap bitmap(16, 16);
    CGColorSpaceRef space = CGColorSpaceCreatePattern(nullptr);
    CGContextSetFillColorSpace(bitmap.context(), space);
    CGColorSpaceRelease(space);
    const CGFloat alpha = 1;
    CGContextSetFillPattern(bitmap.context(), pattern, &alpha);
    CGPatternRelease(pattern);
    CGContextTranslateCTM(bitmap.context(), 3, 3); // must not move the tiles
    CGContextFillRect(bitmap.context(), CGRectMake(-3, -3, 16, 16));
    // Base y 0..4 and 8..12 are red: memory rows 12..15 and 4..7.
    EXPECT_EQ(bitmap.at(1, 14), kOpaqueRed);
    EXPECT_EQ(bitmap.at(9, 6), kOpaqueRed);
    EXPECT_EQ(bitmap.at(5, 14), kClear);
    EXPECT_EQ(bitmap.at(1, 10), kClear);
}

TEST(CGContextTest, DrawnImageIsUprightInYUpSpaceAndScaledToTheRect)
{
    TestBitmap source(2, 2);
    CGContextSetRGBFillColor(source.context(), 1, 0, 0, 1);
    CGContextFillRect(source.context(), CGRectMake(0, 1, 2, 1)); // top half red
    CGImageRef image = CGBitmapContextCreateImage(source.context());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 2u);

    TestBitmap target(8, 8);
    CGContextSetInterpolationQuality(target.context(), kCGInterpolationNone);
    CGContextDrawImage(target.context(), CGRectMake(0, 0, 8, 8), image);
    CGImageRelease(image);
    EXPECT_EQ(target.at(4, 1), kOpaqueRed);
    EXPECT_EQ(target.at(4, 6), kClear);
}

} // namespace
