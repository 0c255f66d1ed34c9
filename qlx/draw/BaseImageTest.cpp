/*
 * Follows pictures from zeroed bitmap to finished image and checks that pixels, sizes and
 * orientation survive drawing, decoding, rotation and cropping. Pixels are looked up with row 0 at
 * the top, while rectangles are filled bottom-up unless the bitmap was flipped. Making the
 * platform image ends drawing and frees the buffer, so the order of drawing, reading and making
 * matters throughout. The last test does this on two threads at once, each with its own pool and
 * pictures.
 */
#include "qlx/draw/BaseImage.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/DrawTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "platform/graphics/JPEGTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/testing/TestBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class BaseImageTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool_;
};

TEST_F(BaseImageTest, DrawingBitmapHasPowerOfTwoBufferAndRefusesBadSizes)
{
    struct Case {
        int32_t width, height;
        bool made;
        uint32_t bufferWidth, bufferHeight;
    };
    // 100 × 60 rounds up to 128 × 64, while 1 is already a power of two and stays. The zeros in
    // the refused rows are not compared.
    const Case cases[] = {
        {100, 60, true, 128, 64},
        {1, 1, true, 1, 1},
        {300, 200, true, 512, 256}, // large enough to be mapped rather than taken from the heap
        {0, 10, false, 0, 0},
        {10, -1, false, 0, 0},
        {40000, 40000, false, 0, 0}, // 65536 × 4 × 65536 passes 32 bits
        {20000, 20000, false, 0, 0}, // beyond the platform's largest side
    };
    for (const Case& c : cases) {
        auto* image = new BaseImage();
        EXPECT_EQ(image->createContext(c.width, c.height), c.made) << c.width << "x" << c.height;
        uint32_t bytesPerRow = 0, bytesPerPixel = 0, bufferWidth = 0, bufferHeight = 0;
        const uint8_t* pixels = image->pixels(&bytesPerRow, &bytesPerPixel, &bufferWidth, &bufferHeight);
        if (c.made) {
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(image->width(), static_cast<uint32_t>(c.width));
            EXPECT_EQ(bufferWidth, c.bufferWidth);
            EXPECT_EQ(bufferHeight, c.bufferHeight);
            EXPECT_EQ(bytesPerRow, c.bufferWidth * 4);
            EXPECT_EQ(bytesPerPixel, 4u);
            // Covers the whole buffer, including the padding beyond the picture: 128 × 4 × 64 =
            // 32768 bytes for the first case.
            const std::size_t size = std::size_t(bytesPerRow) * bufferHeight;
            EXPECT_EQ(std::count(pixels, pixels + size, 0), static_cast<long>(size)) << "zeroed";
        } else {
            EXPECT_EQ(image->context(), nullptr);
            EXPECT_EQ(image->width(), 0u);
        }
        BaseObject::release(image);
    }
}

// Bitmaps come and go for every map cell: a new one, in a new image or the
// same, never shows the pixels of one drawn before it.
TEST_F(BaseImageTest, NewBitmapNeverShowsAnEarlierOnesPixels)
{
    // The sides give buffers of 16384 and 1048576 bytes, so both a small and a large allocation
    // are tried.
    for (const int side : {64, 512}) {
        SCOPED_TRACE(side);
        auto paintRed = [side](BaseImage* image) {
            // A failed ASSERT leaves only this lambda; the test itself goes on.
            ASSERT_TRUE(image->createContext(side, side));
            CGContextSetRGBFillColor(image->context(), 1, 0, 0, 1);
            CGContextFillRect(image->context(), CGRectMake(0, 0, side, side));
            // Read, so that the buffer itself holds the red too.
            ASSERT_NE(image->pixels(nullptr, nullptr, nullptr, nullptr), nullptr);
        };
        auto expectClear = [side](BaseImage* image) {
            uint32_t bytesPerRow = 0, bufferHeight = 0;
            const uint8_t* pixels = image->pixels(&bytesPerRow, nullptr, nullptr, &bufferHeight);
            ASSERT_NE(pixels, nullptr);
            const std::size_t size = std::size_t(bytesPerRow) * bufferHeight;
            EXPECT_EQ(std::count(pixels, pixels + size, 0), static_cast<long>(size));
            // Has to follow the count above: cgImage() frees the buffer that pixels points into.
            const TestBitmap picture(image->cgImage());
            EXPECT_EQ(picture.at(side / 2, side / 2), kClear);
        };
        auto* same = new BaseImage();
        paintRed(same);
        // The same object starts again, so createContext() must replace the red buffer with a
        // zeroed one.
        ASSERT_TRUE(same->createContext(side, side));
        expectClear(same);
        BaseObject::release(same);

        auto* earlier = new BaseImage();
        paintRed(earlier);
        // Released before the next bitmap is made, which lets the allocator hand out the same
        // memory again.
        BaseObject::release(earlier);
        DrawingImage next(side, side);
        expectClear(next.image());
    }
}

TEST_F(BaseImageTest, MakingTheImageEndsDrawing)
{
    DrawingImage bitmap(100, 60);
    ASSERT_NE(bitmap.image()->cgImage(), nullptr);
    EXPECT_EQ(bitmap.context(), nullptr);
    // Starting from 7 shows that the zeros checked below were written by pixels() and were not
    // there before.
    uint32_t bufferWidth = 7, bufferHeight = 7;
    EXPECT_EQ(bitmap.image()->pixels(nullptr, nullptr, &bufferWidth, &bufferHeight), nullptr);
    EXPECT_EQ(bufferWidth, 0u);
    EXPECT_EQ(bufferHeight, 0u);
    EXPECT_EQ(bitmap.image()->width(), 100u);
    EXPECT_EQ(bitmap.image()->height(), 60u);
}

TEST_F(BaseImageTest, RowsWrittenThroughPixelsShowInTheMadeImage)
{
    DrawingImage source(4, 4);
    uint32_t bytesPerRow = 0;
    uint8_t* pixels = source.image()->pixels(&bytesPerRow, nullptr, nullptr, nullptr);
    for (int x = 0; x < 4; ++x) { // the top row red, as a tile decoder writes it
        // Byte 0 of a pixel is red and byte 3 is alpha; green and blue keep the buffer's zeros,
        // which makes opaque red. Only the first row is written, so no row offset is needed.
        pixels[x * 4] = 255;
        pixels[x * 4 + 3] = 255;
    }
    DrawingImage target(4, 4);
    // Both bitmaps are 4 × 4, so filling the target involves no scaling and rows can be compared
    // one to one.
    source.image()->drawIntoImage(target.image(), 0, 1);
    // Red in row 0 and nothing in row 3 shows that the rows were not turned upside down on the
    // way.
    EXPECT_EQ(target.at(2, 0), kOpaqueRed);
    EXPECT_EQ(target.at(2, 3), kClear);
}

// Labels drawn, the pixels read half way, another label drawn, then the
// image made: the picture is the one drawn straight through.
TEST_F(BaseImageTest, PixelsReadHalfWayLeaveTheMadeImageAsDrawnStraight)
{
    // Each call builds the picture from nothing, so the two runs differ only in whether the pixels
    // are read between the labels.
    auto picture = [](bool readHalfWay) {
        BaseImage* image = new BaseImage();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // vector.
        EXPECT_TRUE(image->createContext(90, 40));
        auto* label = new BaseDrawString(BaseString::stringWithCString("LS07 1207"), BaseFont::helveticaFont(12));
        label->drawInImage(image, 4, 20, 80, 16);
        if (readHalfWay) {
            EXPECT_NE(image->pixels(nullptr, nullptr, nullptr, nullptr), nullptr);
        }
        label->setText(BaseString::stringWithCString("LFPG"));
        // This label takes y 2 to 18 and the first one y 20 to 36, so they do not overlap and a
        // loss of either would show.
        label->drawInImage(image, 4, 2, 80, 16);
        BaseObject::release(label);
        TestBitmap made(image->cgImage());
        BaseObject::release(image);
        std::vector<Rgba> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 90; ++x)
                pixels.push_back(made.at(x, y));
        return pixels;
    };
    const std::vector<Rgba> straight = picture(false);
    // Makes sure there is lettering to compare; two empty pictures would be equal as well.
    EXPECT_GT(std::count_if(straight.begin(), straight.end(), [](Rgba p) { return p.a > 0; }), 100);
    EXPECT_EQ(picture(true), straight);
}

TEST_F(BaseImageTest, FlippingTurnsUserSpaceTopDownOnce)
{
    DrawingImage bitmap(10, 10);
    bitmap.image()->setFlipped(1); // already bottom-up: nothing
    bitmap.image()->setFlipped(0);
    bitmap.image()->setFlipped(0); // a second time: nothing
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    // After one flip, y 0 to 2 covers rows 0 and 1. Had the repeated call mirrored again, the red
    // would be in rows 8 and 9.
    CGContextFillRect(bitmap.context(), CGRectMake(0, 0, 10, 2));
    EXPECT_EQ(bitmap.at(5, 0), kOpaqueRed) << "y 0 is the top row";
    EXPECT_EQ(bitmap.at(5, 9), kClear);
}

TEST_F(BaseImageTest, RotatedDrawingScalesIntoANewSquareOnly)
{
    DrawingImage source(32, 32);
    CGContextSetRGBFillColor(source.context(), 1, 0, 0, 1);
    CGContextFillRect(source.context(), CGRectMake(0, 0, 32, 32));
    auto* square = new BaseImage();
    // The image has no context yet, so drawRotated() makes one: the diagonal of 32 × 32 is 45.25,
    // cut to 45, plus 2 is 47.
    square->drawRotated(0, source.image());
    EXPECT_EQ(square->width(), 47u);
    EXPECT_EQ(square->height(), 47u);
    // Rows are 64 pixels long, 47 rounded up, so this index is the alpha byte of pixel (46, 46),
    // the last one of the square.
    EXPECT_EQ(square->pixels(nullptr, nullptr, nullptr, nullptr)[(46 * 64 + 46) * 4 + 3], 255)
        << "the source fills the square to its corner";
    BaseObject::release(square);

    // This bitmap already has a context, so it keeps its 32 × 32 size and the source is drawn at
    // that size.
    DrawingImage sameSize(32, 32);
    sameSize.image()->drawRotated(0, source.image());
    EXPECT_EQ(sameSize.at(0, 0), kOpaqueRed);
    EXPECT_EQ(sameSize.at(31, 31), kOpaqueRed);
}

TEST_F(BaseImageTest, DecodesJpegAndPngAndRefusesOtherBytes)
{
    const std::string jpeg = encodeQuadrantsJPEG(20, 10);
    auto* jpegBytes = new BaseBuffer();
    jpegBytes->appendBytes(jpeg.data(), static_cast<uint32_t>(jpeg.size()));
    auto* fromJpeg = new BaseImage();
    EXPECT_TRUE(fromJpeg->loadFromData(jpegBytes));
    EXPECT_EQ(fromJpeg->width(), 20u);
    EXPECT_EQ(fromJpeg->height(), 10u);
    EXPECT_NE(fromJpeg->cgImage(), nullptr);
    DrawingImage copy(20, 10);
    fromJpeg->drawIntoImage(copy.image(), 0, 1);
    // Limits instead of exact values, because JPEG is lossy.
    EXPECT_GT(copy.at(2, 2).r, 200) << "red stays at the top left";
    EXPECT_LT(copy.at(2, 2).b, 50);
    BaseObject::release(fromJpeg);
    BaseObject::release(jpegBytes);

    DrawingImage picture(3, 2);
    // Nothing was drawn, so the saved picture is clear; only its size is checked after loading.
    CGImageRef made = picture.image()->cgImage();
    TemporaryFolder folder;
    const std::string path = folder.file("picture.png");
    ASSERT_TRUE(CGImageWritePNG(made, path));

    auto* image = new BaseImage();
    // Goes through the whole path of reading the file, failing as JPEG and decoding as PNG.
    EXPECT_TRUE(image->loadFromFile(BaseString::stringWithCString(path.c_str())));
    EXPECT_EQ(image->width(), 3u);
    EXPECT_EQ(image->height(), 2u);
    EXPECT_EQ(image->context(), nullptr) << "decoding makes no bitmap";

    auto* text = new BaseBuffer();
    text->appendBytes("plain text, no picture", 22);
    // The image still holds the 3 × 2 picture here, so the zero width and null image below show
    // that a failed decode drops it.
    EXPECT_FALSE(image->loadFromData(text));
    EXPECT_EQ(image->width(), 0u);
    EXPECT_EQ(image->cgImage(), nullptr);
    EXPECT_FALSE(image->loadFromFile(BaseString::stringWithCString("/nonexistent/none.png")));
    BaseObject::release(text);
    BaseObject::release(image);
}

TEST_F(BaseImageTest, CroppedDrawingTakesPixelsOfTheMadeImage)
{
    DrawingImage source(8, 8);
    CGContextSetRGBFillColor(source.context(), 0, 0, 1, 1);
    // y 4 to 8 is the upper half of the 8 rows, since user space is bottom-up.
    CGContextFillRect(source.context(), CGRectMake(0, 4, 4, 4)); // top-left quarter
    DrawingImage target(2, 2);
    // The crop counts from the top left, so (0, 0, 4, 4) is the blue quarter. It is shrunk onto
    // the 2 × 2 target, where opposite corners must both be blue.
    source.image()->drawCroppedInto(0, 0, 4, 4, target.image());
    EXPECT_EQ(target.at(0, 0), kOpaqueBlue);
    EXPECT_EQ(target.at(1, 1), kOpaqueBlue);
}

// A worker strokes clipped paths while this thread draws strings, each in
// pictures of its own, as the map's grid worker and its label cards do: every
// picture comes out whole. Cairo hands its clip records from one thread to
// the other through a free list of its own (see scripts/tsan.supp).
TEST(BaseImageThreadsTest, PicturesOfTheirOwnAreDrawnOnTwoThreadsAtOnce)
{
    constexpr int kRounds = 300;
    // Written on the worker thread, hence atomic. Good rounds are counted and compared with
    // kRounds at the end, so a single bad picture fails the test.
    std::atomic<int> strokes {0};
    std::thread worker([&] {
        BaseAutoreleasePool pool;
        // Made under the outer pool because all rounds use it; the paths go into the pool of their
        // own round and do not pile up.
        BaseStyle* border = BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 1, 1), 3, 0);
        for (int round = 0; round < kRounds; ++round) {
            BaseAutoreleasePool each;
            DrawingImage picture(64, 64);
            // The clip ends at x 2.5 + 50.25 = 52.75 and the line runs on to 64, so x 20 must be
            // blue and x 60 clear. The line's y of 32.5 falls in the middle of row 31 from the
            // top, as 64 - 32.5 = 31.5.
            CGContextClipToRect(picture.context(), CGRectMake(2.5, 2.5, 50.25, 50.25));
            auto* path = BaseObject::autorelease(new BaseDrawPath());
            path->moveTo(0, 32.5);
            path->lineTo(64, 32.5);
            // A cell's many airspaces.
            for (int zone = 0; zone < 100; ++zone)
                path->stroke(picture.context(), border);
            // Inside the clip and not beyond it.
            if (picture.at(20, 31).b > 200 && picture.at(60, 31).a == 0)
                ++strokes;
        }
    });
    // Touched by this thread alone, so a plain int is enough.
    int strings = 0;
    {
        BaseAutoreleasePool pool;
        // One string serves every round, while each round draws it into a new bitmap.
        auto* text = BaseObject::autorelease(
            new BaseDrawString(BaseString::stringWithCString("CTR 4500 ft"), BaseFont::helveticaFont(12)));
        for (int round = 0; round < kRounds; ++round) {
            BaseAutoreleasePool each;
            DrawingImage picture(128, 32);
            // A card's several texts.
            for (int line = 0; line < 20; ++line)
                text->drawInImage(picture.image(), 4, 4, 120, 24);
            int first, last;
            strings += picture.pixels().coveredRows(0, 128, first, last) > 0;
        }
    }
    // Both counts are final only after the join, so the comparisons come below it.
    worker.join();
    EXPECT_EQ(strokes.load(), kRounds);
    EXPECT_EQ(strings, kRounds);
}

} // namespace
