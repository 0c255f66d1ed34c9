#include "pelindor/maprender/TileDecoder.h"

#include "platform/testing/PixelProbe.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/io/BaseBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// ImageMagick makes the pictures and tells what their pixels are; the tests
// are skipped where it is absent.
class TileDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("convert -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        // A 16-bit gradient from red to blue with alpha falling from left to
        // right, the source of every test picture.
        ASSERT_EQ(run("convert -size 24x16 -depth 16 gradient:'#ff0000'-'#0010ff' \\( -size 16x24 "
                      "gradient:white-'#101010' -rotate 90 \\) -alpha off -compose CopyOpacity -composite " +
                      file("source.miff")),
                  0);
    }

    std::string file(const std::string& name) const { return "'" + folder_.file(name) + "'"; }
    static int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }
    // The file's bytes in a new buffer owned by the pool.
    BaseBuffer* bytesOf(const std::string& name) const
    {
        const std::string bytes = TemporaryFolder::read(folder_.file(name));
        return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    BaseAutoreleasePool pool_;
    TemporaryFolder folder_ {"tile-decoder"};
};

PixelProbe probe(BaseImage* image)
{
    uint32_t bytesPerRow = 0;
    const uint8_t* pixels = image->pixels(&bytesPerRow, nullptr, nullptr, nullptr);
    return PixelProbe(pixels, static_cast<int>(image->width()), static_cast<int>(image->height()), bytesPerRow);
}

Rgba premultiplied(const uint8_t* straight)
{
    const auto scale = [&](int c) { return static_cast<uint8_t>((straight[c] * straight[3] + 127) / 255); };
    return {scale(0), scale(1), scale(2), straight[3]};
}

TEST_F(TileDecoderTest, EveryKindOfPictureDecodesToImageMagicksPixelsPremultiplied)
{
    struct Case {
        const char* name;
        const char* options; // from the source to the file
        int tolerance;
    };
    const Case cases[] = {
        {"rgba.png", "-depth 8", 1},
        {"rgb.png", "-alpha off -depth 8", 0},
        {"grey.png", "-alpha off -colorspace Gray -define png:color-type=0 -define png:bit-depth=8", 0},
        {"grey2.png", "-alpha off -colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2", 0},
        {"greyalpha.png", "-colorspace Gray -depth 8 -define png:color-type=4", 1},
        // 16-bit samples round to 8 bits a step apart from ImageMagick now and then.
        {"grey16.png", "-alpha off -colorspace Gray -depth 16 -define png:color-type=0", 1},
        {"palette.png", "-depth 8 PNG8:", 1},
        {"rgba16.png", "-depth 16 PNG64:", 1},
        {"interlaced.png", "-depth 8 -interlace PNG", 1},
        {"rgb.jpg", "-alpha off -quality 95", 2},
        {"grey.jpg", "-alpha off -colorspace Gray", 2},
        {"cmyk.jpg", "-alpha off -colorspace CMYK", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string options = c.options;
        std::string target = file(c.name);
        // A format prefix goes in front of the file name.
        if (options.back() == ':') {
            const auto space = options.rfind(' ');
            target = "'" + options.substr(space + 1) + folder_.file(c.name) + "'";
            options.resize(space);
        }
        ASSERT_EQ(run("convert " + file("source.miff") + " " + options + " " + target), 0);
        const std::string reference = ShellCommand::outputOf("convert " + file(c.name) + " -colorspace sRGB -depth 8 rgba:-");
        ASSERT_EQ(reference.size(), 24u * 16 * 4);

        for (const bool flip : {false, true}) {
            BaseBuffer* bytes = bytesOf(c.name);
            BaseImage* image = decodeTileImage(bytes, flip);
            ASSERT_NE(image, nullptr) << "flip " << flip;
            EXPECT_EQ(bytes->tell(), 0);
            ASSERT_EQ(image->width(), 24u);
            ASSERT_EQ(image->height(), 16u);
            const PixelProbe pixels = probe(image);
            int differing = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 24; ++x) {
                    const auto* straight = reinterpret_cast<const uint8_t*>(reference.data()) + (y * 24 + x) * 4;
                    const Rgba expected = premultiplied(straight);
                    const Rgba decoded = pixels.at(x, flip ? 15 - y : y);
                    if (!nearly(decoded, expected, c.tolerance) && differing++ < 3)
                        ADD_FAILURE() << "flip " << flip << " at " << x << "," << y << ": " << decoded
                                      << " expected " << expected;
                }
            EXPECT_EQ(differing, 0) << "flip " << flip;
        }
    }
}

TEST_F(TileDecoderTest, DamagedOrOversizedPicturesAreRefused)
{
    ASSERT_EQ(run("convert " + file("source.miff") + " -depth 8 -strip " + file("tile.png")), 0);
    // Large enough that its middle lies in the picture data, past the tables.
    ASSERT_EQ(run("convert " + file("source.miff") + " -alpha off -resize 256x256! " + file("tile.jpg")), 0);
    // Tiny files whose header announces more than a tile may hold.
    ASSERT_EQ(run("convert -size 5000x1 xc:red " + file("wide.png")), 0);
    ASSERT_EQ(run("convert -size 1x5000 xc:red -quality 10 " + file("tall.jpg")), 0);
    const std::string png = TemporaryFolder::read(folder_.file("tile.png"));
    const std::string jpeg = TemporaryFolder::read(folder_.file("tile.jpg"));
    std::string badCrc = png;
    badCrc[29] ^= 0x55; // inside the header chunk's CRC
    std::string noisyJpeg = jpeg;
    for (std::size_t i = jpeg.size() / 2; i < jpeg.size() - 2; i += 7)
        noisyJpeg[i] = static_cast<char>(0xFF); // markers in the middle of the entropy data

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"text", "not a picture at all"},
        {"PNG signature only", png.substr(0, 8)},
        {"PNG cut in half", png.substr(0, png.size() / 2)},
        {"PNG cut inside its data", png.substr(0, png.size() - 20)},
        {"PNG with a bad checksum", badCrc},
        {"JPEG start only", jpeg.substr(0, 2)},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2)},
        {"JPEG with broken data", noisyJpeg},
        {"PNG wider than a tile may be", TemporaryFolder::read(folder_.file("wide.png"))},
        {"JPEG taller than a tile may be", TemporaryFolder::read(folder_.file("tall.jpg"))},
    };
    for (const Case& c : cases) {
        auto* bytes = new (0) BaseBuffer(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(decodeTileImage(bytes, false), nullptr) << c.what;
    }
    EXPECT_EQ(decodeTileImage(nullptr, false), nullptr);
}

} // namespace
