/*
 * These tests pin down which way up a TestBitmap is read, both straight from its context and after
 * a trip through a PNG file in a TemporaryFolder. Only half the picture is painted, so a flipped
 * one would fail.
 */
#include "platform/testing/TestBitmap.h"

#include <gtest/gtest.h>

#include "platform/testing/TemporaryFolder.h"

namespace {

// A 6 x 4 picture, red across its top half.
void paintTopHalfRed(const TestBitmap& bitmap)
{
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    // In a context 4 high, y from 2 to 4 is the upper half, which the probe reads as rows 0 and 1.
    CGContextFillRect(bitmap.context(), CGRectMake(0, 2, 6, 2));  // the context's y grows upwards
}

TEST(TestBitmap, ReadsItsOwnDrawingTopRowFirst)
{
    TestBitmap bitmap(6, 4);
    paintTopHalfRed(bitmap);
    EXPECT_EQ(bitmap.at(0, 0), kOpaqueRed);
    EXPECT_EQ(bitmap.at(5, 1), kOpaqueRed);
    EXPECT_EQ(bitmap.at(0, 2), kClear);
    // Two rows of 6 pixels are covered, hence 12.
    EXPECT_EQ(bitmap.pixels().coveredIn(0, 0, 6, 4), 12);
}

TEST(TestBitmap, ReadsAWrittenPNGTheWayUp)
{
    TemporaryFolder folder;
    TestBitmap bitmap(6, 4);
    paintTopHalfRed(bitmap);
    CGImageRef image = CGBitmapContextCreateImage(bitmap.context());
    ASSERT_TRUE(CGImageWritePNG(image, folder.file("half.png")));
    CGImageRelease(image);

    const auto read = TestBitmap::readPNG(folder.file("half.png"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pixels().width(), 6);
    EXPECT_EQ(read->pixels().height(), 4);
    EXPECT_EQ(read->at(3, 1), kOpaqueRed);
    EXPECT_EQ(read->at(3, 2), kClear);
}

TEST(TestBitmap, AFileThatIsNoPNGReadsAsNothing)
{
    TemporaryFolder folder;
    TemporaryFolder::write(folder.file("text.png"), "not a picture");
    EXPECT_EQ(TestBitmap::readPNG(folder.file("text.png")), nullptr);
    // A missing file yields no bytes at all, which fail to decode just as the text does.
    EXPECT_EQ(TestBitmap::readPNG(folder.file("missing.png")), nullptr);
}

}  // namespace
