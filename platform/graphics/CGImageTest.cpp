#include "platform/graphics/CGImage.h"

#include "platform/graphics/GraphicsTestSupport.h"
#include "platform/posix/PosixTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

CGImageRef decodePng(const std::string& bytes)
{
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

TEST(CGImageTest, WrittenPngDecodesToTheSamePicture)
{
    TemporaryFolder folder;
    TestBitmap bitmap(6, 4);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(0, 2, 3, 2)); // top left
    CGImageRef image = CGBitmapContextCreateImage(bitmap.context());
    const std::string path = folder.file("picture.png");
    ASSERT_TRUE(CGImageWritePNG(image, path));
    CGImageRelease(image);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CGImageRef decoded = decodePng(bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(CGImageGetWidth(decoded), 6u);
    EXPECT_EQ(CGImageGetHeight(decoded), 4u);
    TestBitmap copy(6, 4);
    CGContextDrawImage(copy.context(), CGRectMake(0, 0, 6, 4), decoded);
    CGImageRelease(decoded);
    EXPECT_EQ(copy.at(1, 0), kOpaqueRed);
    EXPECT_EQ(copy.at(4, 3), kClear);
}

TEST(CGImageTest, BytesThatAreNoPngGiveNoImage)
{
    for (const std::string& bytes : {std::string(), std::string("not a picture"), std::string("\x89PNG\r\n\x1a\n", 8)})
        EXPECT_EQ(decodePng(bytes), nullptr) << bytes.size();
    EXPECT_FALSE(CGImageWritePNG(nullptr, "/nonexistent/x.png"));
}

TEST(CGImageTest, CropTakesPixelsFromTheTopLeftAndStaysInside)
{
    TestBitmap bitmap(4, 4);
    CGContextSetRGBFillColor(bitmap.context(), 1, 0, 0, 1);
    CGContextFillRect(bitmap.context(), CGRectMake(0, 2, 2, 2)); // the top-left quarter
    CGImageRef image = CGBitmapContextCreateImage(bitmap.context());
    CGImageRef part = CGImageCreateWithImageInRect(image, CGRectMake(0, 0, 2, 2));
    ASSERT_NE(part, nullptr);
    TestBitmap copy(2, 2);
    CGContextDrawImage(copy.context(), CGRectMake(0, 0, 2, 2), part);
    EXPECT_EQ(copy.at(0, 0), kOpaqueRed);
    EXPECT_EQ(copy.at(1, 1), kOpaqueRed);
    CGImageRelease(part);

    CGImageRef clipped = CGImageCreateWithImageInRect(image, CGRectMake(3, 3, 10, 10));
    EXPECT_EQ(CGImageGetWidth(clipped), 1u);
    CGImageRelease(clipped);
    EXPECT_EQ(CGImageCreateWithImageInRect(image, CGRectMake(10, 10, 2, 2)), nullptr);
    CGImageRelease(image);
}

} // namespace
