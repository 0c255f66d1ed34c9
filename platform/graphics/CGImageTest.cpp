#include "platform/graphics/CGImage.h"

#include "platform/testing/TestBitmap.h"
#include "platform/graphics/JPEGTestSupport.h"
#include "platform/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Decoder = CGImageRef (*)(CGDataProviderRef, const CGFloat*, bool, CGColorRenderingIntent);

CGImageRef decodeWith(Decoder decoder, const std::string& bytes)
{
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = decoder(provider, nullptr, true, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

CGImageRef decodePng(const std::string& bytes) { return decodeWith(CGImageCreateWithPNGDataProvider, bytes); }
CGImageRef decodeJpeg(const std::string& bytes) { return decodeWith(CGImageCreateWithJPEGDataProvider, bytes); }

// JPEG is lossy: colours are compared within a few steps.
::testing::AssertionResult near(Rgba actual, Rgba expected)
{
    const int tolerance = 12;
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && actual.a == expected.a)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

// The decoded picture drawn 1:1 for reading back, which takes the image over.
class DecodedPicture : public TestBitmap {
public:
    explicit DecodedPicture(CGImageRef image) : TestBitmap(image) { CGImageRelease(image); }
};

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

TEST(CGImageTest, JpegDecodesWithItsSizeAndColoursTopRowFirst)
{
    CGImageRef image = decodeJpeg(encodeQuadrantsJPEG(32, 16));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 32u);
    EXPECT_EQ(CGImageGetHeight(image), 16u);
    EXPECT_EQ(CGImageGetBytesPerRow(image), 128u);
    const DecodedPicture picture(image);
    EXPECT_TRUE(near(picture.at(4, 3), kOpaqueRed));
    EXPECT_TRUE(near(picture.at(27, 3), {0, 255, 0, 255}));
    EXPECT_TRUE(near(picture.at(4, 12), kOpaqueBlue));
    EXPECT_TRUE(near(picture.at(27, 12), {255, 255, 255, 255}));
}

TEST(CGImageTest, GreyscaleAndCmykJpegsComeOutAsRgb)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<JSAMPLE> components;
        Rgba expected;
    };
    // Adobe CMYK, which libjpeg writes for CMYK input, is stored inverted:
    // 255 is no ink.
    const Case cases[] = {
        {"grey", JCS_GRAYSCALE, {128}, {128, 128, 128, 255}},
        {"cmyk red", JCS_CMYK, {255, 0, 0, 255}, kOpaqueRed},
        {"cmyk dark blue", JCS_CMYK, {0, 0, 255, 128}, {0, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        const std::string bytes = encodeJPEG(16, 8, c.space, [&c](int, int, JSAMPLE* pixel) {
            std::copy(c.components.begin(), c.components.end(), pixel);
        });
        CGImageRef image = decodeJpeg(bytes);
        ASSERT_NE(image, nullptr) << c.name;
        const DecodedPicture picture(image);
        EXPECT_TRUE(near(picture.at(8, 4), c.expected)) << c.name;
    }
}

TEST(CGImageTest, TruncatedCorruptOrOversizedJpegsGiveNoImage)
{
    const std::string bytes = encodeQuadrantsJPEG(48, 40);
    CGImageRef whole = decodeJpeg(bytes);
    ASSERT_NE(whole, nullptr) << "the whole file decodes";
    CGImageRelease(whole);
    for (std::size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(decodeJpeg(bytes.substr(0, length)), nullptr) << "cut at " << length;

    // Damaged bytes may still decode into some picture; they must never crash.
    for (std::size_t offset = 2; offset < bytes.size(); offset += 3) {
        std::string damaged = bytes;
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5a);
        CGImageRelease(decodeJpeg(damaged));
    }

    // The frame header (after FF C0 and its length and precision) holds the
    // height and width; a side beyond the largest image is refused.
    const std::size_t frame = bytes.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    for (const auto& [high, low] : {std::pair{0x9c, 0x40} /* 40000 */, std::pair{0x80, 0x00} /* 32768 */}) {
        std::string oversized = bytes;
        oversized[frame + 7] = static_cast<char>(high);
        oversized[frame + 8] = static_cast<char>(low);
        EXPECT_EQ(decodeJpeg(oversized), nullptr) << high;
    }

    for (const std::string& other : {std::string(), std::string("not a picture"), std::string("\xff\xd8\xff", 3)})
        EXPECT_EQ(decodeJpeg(other), nullptr) << other.size();
    EXPECT_EQ(CGImageCreateWithJPEGDataProvider(nullptr, nullptr, false, kCGRenderingIntentDefault), nullptr);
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
