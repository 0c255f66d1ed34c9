/*
 * Checks the 8 x 8 block decoder against values worked out by hand and against a slow reference
 * that sums in 64 bits. For the comparisons, ForwardTransform turns an image function into one
 * coefficient vector per channel, DenseReference turns the same vector into expected pixels, and
 * the decoder must give equal bytes, with paired and with portable sums. Decoding multiplies a
 * vector's first entry by 32 in place, so a vector that is needed twice has to be copied before it
 * is decoded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "terrain_engine/codec/DctDecoder.h"

namespace {

TEST(DctDecoder, SetUpByType)
{
    DctDecoder decoder;
    EXPECT_FALSE(decoder.Init(4));
    EXPECT_FALSE(decoder.IsSetUp());
    EXPECT_EQ(decoder.Type(), -1);
    ASSERT_TRUE(decoder.Init(2));
    EXPECT_EQ(decoder.Type(), 2);
    decoder.Reset();
    EXPECT_FALSE(decoder.IsSetUp());
    // Entries depend on u + v only: (0,0) 1, (1,2) d = 3, (7,7) d = 14.
    struct { int type; int n; int32_t q; } entries[] = {{0, 0, 1}, {0, 10, 40}, {0, 63, 160}, {1, 63, 100},
                                                       {2, 17, 10}, {3, 9, 6}};
    for (auto e : entries)
        EXPECT_EQ(DctDecoder::QuantisationTable(e.type)[e.n], e.q) << e.type << " " << e.n;
    EXPECT_EQ(DctDecoder::QuantisationTable(4), nullptr);
    // The table goes from the row-major index 8 * u + v to the place in the scan, not the other
    // way round: index 7 is u = 0, v = 7, at place 28, and index 56 is u = 7, v = 0, at place 35.
    EXPECT_EQ(DctDecoder::kZigzag[7], 28);
    EXPECT_EQ(DctDecoder::kZigzag[56], 35);
    EXPECT_EQ(DctDecoder::kZigzag[63], 63);
}

TEST(DctDecoder, DcOnlyFillsTheBlockWithItsMeanInEveryType)
{
    for (int type = 0; type < 4; ++type) {
        DctDecoder decoder;
        ASSERT_TRUE(decoder.Init(type));
        uint8_t pixels[8 * 32];
        std::memset(pixels, 7, sizeof pixels);
        // The first entry is the mean itself. In the reference's arithmetic it becomes 100 * 32 =
        // 3200, is multiplied by 1024 * 0.5 = 512 and shifted right by 14, which gives exactly
        // 100.
        int32_t c[64] = {100};
        decoder.DecodeBlockGray(c, 1, pixels, 0);
        EXPECT_EQ(c[0], 3200);  // scaled in place
        for (int i = 0; i < 8 * 32; ++i)
            EXPECT_EQ(pixels[i], i % 4 == 3 ? 100 : 7) << type << " " << i;
    }
}

TEST(DctDecoder, ColourConversionAndClamping)
{
    DctDecoder decoder;
    ASSERT_TRUE(decoder.Init(3));
    // By the reference's formula, luma 16 gives (298 * 16 - 4640) >> 8 = 128 >> 8 = 0, 235 gives
    // 65390 >> 8 = 255 and 100 gives 25160 >> 8 = 98. Luma 0 and 255 come out as -19 and 278, so
    // they test the clamp at both ends.
    struct { int32_t y, cb, cr; uint8_t r, g, b; } cases[] = {
        {16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0}, {255, 128, 128, 255, 255, 255},
        {100, 128, 128, 98, 98, 98},
    };
    for (auto c : cases) {
        int32_t y[64] = {c.y}, cb[64] = {c.cb}, cr[64] = {c.cr};
        uint8_t rgb[8 * 24];
        decoder.DecodeBlockRGB(y, 1, cb, 1, cr, 1, rgb, 0);
        for (int p = 0; p < 64; ++p) {
            EXPECT_EQ(rgb[3 * p], c.r) << c.y;
            EXPECT_EQ(rgb[3 * p + 1], c.g) << c.y;
            EXPECT_EQ(rgb[3 * p + 2], c.b) << c.y;
        }
    }
    int32_t y[64] = {235}, cb[64] = {128}, cr[64] = {128};
    std::vector<uint8_t> rgba(8 * (32 + 8), 1);
    decoder.DecodeBlockRGBA(y, 1, cb, 1, cr, 1, rgba.data(), 8, 200);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[3], 200);
    EXPECT_EQ(rgba[32], 1);  // the pitch's extra bytes are skipped
    EXPECT_EQ(rgba[40 + 3], 200);
}

TEST(DctDecoder, GrayFillsAnAreaOfAWiderImageAndExtremeCoefficientsClamp)
{
    DctDecoder decoder;
    ASSERT_TRUE(decoder.Init(0));
    const int width = 16;
    std::vector<uint8_t> image(4 * width * 8, 9);
    int32_t c[64] = {50};
    // The last argument is the number of bytes to skip after a row of eight pixels, not the full
    // row length: 4 * (16 - 8) = 32 here. Pixels 8 to 15 of each row must keep their 9.
    decoder.DecodeBlockGray(c, 1, image.data(), 4 * (width - 8));
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < width; ++x) {
            uint8_t a = image[static_cast<size_t>(4 * (row * width + x) + 3)];
            EXPECT_EQ(a, x < 8 ? 50 : 9) << row << " " << x;
        }
    }
    int32_t huge[64];
    for (int i = 0; i < 64; ++i)
        huge[i] = i % 2 ? INT32_MIN : INT32_MAX;
    uint8_t pixels[8 * 32] = {};
    decoder.DecodeBlockGray(huge, 64, pixels, 0);  // no overflow; every value clamps
    int32_t high[64] = {1000};
    decoder.DecodeBlockGray(high, 1, pixels, 0);
    EXPECT_EQ(pixels[3], 255);
    int32_t low[64] = {-5};
    decoder.DecodeBlockGray(low, 1, pixels, 0);
    EXPECT_EQ(pixels[3], 0);
}

// The block decoder as it first was: a basis of rounded cosine products with
// the dequantisation folded in, and for every pixel a sum over all the given
// coefficients, in 64-bit.
class DenseReference
{
public:
    // Row p of the basis holds the weights of pixel p, ordered by scan position, so a vector cut
    // short after count entries needs just the first count weights of the row.
    explicit DenseReference(int type) : m_basis(64 * 64)
    {
        const int32_t* quant = DctDecoder::QuantisationTable(type);
        for (int p = 0; p < 64; ++p) {
            for (int n = 0; n < 64; ++n) {
                const int y = p / 8, x = p % 8, u = n / 8, v = n % 8;
                double b = (u ? 1.0 : M_SQRT1_2) * (v ? 1.0 : M_SQRT1_2) * std::cos((2 * y + 1) * u * M_PI / 16)
                           * std::cos((2 * x + 1) * v * M_PI / 16);
                // A cast truncates towards zero, so negative products are mirrored to round like
                // positive ones: -307.2 becomes -(int)307.7 = -307, where adding 0.5 directly
                // would give -306.
                auto rounded = b >= 0 ? static_cast<int32_t>(1024 * b + 0.5) : -static_cast<int32_t>(-1024 * b + 0.5);
                m_basis[static_cast<size_t>(64 * p + DctDecoder::kZigzag[n])] = rounded * quant[n];
            }
        }
    }

    // Takes the vector by value so that scaling its first entry does not reach the caller's copy.
    // The results stay unclamped because Rgb works on channel values that may lie outside 0 to
    // 255.
    std::vector<int64_t> Channel(std::vector<int32_t> c, int count) const
    {
        if (count > 0)
            c[0] *= 32;
        std::vector<int64_t> values(64);
        for (int p = 0; p < 64; ++p) {
            int64_t sum = 0;
            for (int s = 0; s < count; ++s)
                sum += int64_t{c[static_cast<size_t>(s)]} * m_basis[static_cast<size_t>(64 * p + s)];
            // The shift rounds down, also for negative sums: a sum of -1 gives -1, not 0.
            values[static_cast<size_t>(p)] = sum >> 14;
        }
        return values;
    }

    static uint8_t Clamp(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

    // R, G, B of pixel p.
    static void Rgb(const std::vector<int64_t>& y, const std::vector<int64_t>& cb, const std::vector<int64_t>& cr,
                    size_t p, uint8_t rgb[3])
    {
        // This is 8-bit fixed point: 4640 is 298 * 16 - 128, so the black level is taken off and
        // half a unit is added for rounding in one step, before the shift by 8.
        int64_t c = 298 * y[p] - 4640;
        rgb[0] = Clamp((c + 409 * (cr[p] - 128)) >> 8);
        rgb[1] = Clamp((c - 100 * (cb[p] - 128) - 208 * (cr[p] - 128)) >> 8);
        rgb[2] = Clamp((c + 516 * (cb[p] - 128)) >> 8);
    }

private:
    std::vector<int32_t> m_basis;
};

// One channel of an 8 x 8 block as a tile writer codes it: the rounded mean,
// then the quantised coefficients in zigzag order up to the last non-zero one.
struct CodedChannel {
    std::vector<int32_t> c = std::vector<int32_t>(64, 0);
    int count = 1;
};

// Projects the block on each cosine product, divides by the quantisation step and rounds. The
// usual factor of 1/4 is left out here, and the inverse makes up for it with 1024 / 2^14 = 1/16. A
// cosine of amplitude 10 along x gives a sum of 320 and, times 0.7071, about 226; the reference's
// weight of 724 then gives 226 * 724 / 2^14, about 9.99.
CodedChannel ForwardTransform(const std::function<double(int, int)>& sample, int type)
{
    const int32_t* quant = DctDecoder::QuantisationTable(type);
    CodedChannel out;
    double mean = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            mean += sample(x, y) / 64;
    }
    out.c[0] = static_cast<int32_t>(std::lround(mean));
    // Starts at 1 because entry 0 is the mean, which is rounded without a quantisation step.
    for (int n = 1; n < 64; ++n) {
        const int u = n / 8, v = n % 8;
        double sum = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                sum += sample(x, y) * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16);
        }
        double a = (u ? 1.0 : M_SQRT1_2) * (v ? 1.0 : M_SQRT1_2);
        auto value = static_cast<int32_t>(std::lround(a * sum / quant[n]));
        const int s = DctDecoder::kZigzag[n];
        out.c[static_cast<size_t>(s)] = value;
        // n runs row by row while s follows the scan, so s jumps back and forth: n = 7 sits at 28
        // and the later n = 8 near the start. The maximum keeps count past the furthest non-zero
        // entry.
        if (value != 0)
            out.count = std::max(out.count, s + 1);
    }
    return out;
}

double Sample(double v)
{
    return std::clamp(std::round(v), 0.0, 255.0);
}

// Every block of a set of 32 x 32 test images, in every quantisation type,
// decodes to the dense decoder's pixels: each channel alone, and colour. (A
// channel one off would move a colour component by up to 3: the conversion's
// gains reach 2.02.)
TEST(DctDecoder, BlocksDecodeToTheDenseDecodersPixels)
{
    // The seed is fixed and the raw generator output is used, so the images are the same on every
    // run. The noise lies in -16 to 16.
    std::mt19937 random(11);
    std::vector<double> noise(32 * 32 * 3);
    for (double& n : noise)
        n = static_cast<double>(random() % 33) - 16;
    std::vector<double> uniform(32 * 32 * 3);
    for (double& n : uniform)
        n = static_cast<double>(random() % 256);
    using Image = std::function<double(int x, int y, int channel)>;
    auto relief = [](int x, int y, int channel) {
        double shade = 120 + 60 * std::sin((x + y) / 9.0) * std::cos((x - y) / 15.0);
        return Sample(channel == 0 ? shade : channel == 1 ? 118 + 12 * std::sin(x / 7.0) : 132 + 10 * std::cos(y / 5.0));
    };
    struct Case {
        const char* name;
        Image image;
    } cases[] = {
        {"ramp", [](int x, int y, int channel) { return channel == 0 ? 30.0 + x + y : 128.0; },},
        {"steep ramp", [](int x, int y, int channel) { return channel == 0 ? 16.0 + 6 * x + y : 100.0 + y; },},
        {"checker off the block grid",
         [](int x, int y, int channel) {
             // Shifted by 3 and 5, the cell edges fall between pixels 4 and 5 across and 2 and 3
             // down in each block, so no block is flat.
             bool light = ((x + 3) / 8 + (y + 5) / 8) % 2 == 0;
             return channel == 0 ? (light ? 200.0 : 40.0) : channel == 1 ? (light ? 90.0 : 150.0) : (light ? 160.0 : 110.0);
         }},
        {"smooth relief", relief},
        {"detailed relief",
         [&](int x, int y, int channel) {
             return Sample(relief(x, y, channel) + 25 * std::sin(x * 1.3) * std::sin(y * 0.9)
                           + noise[static_cast<size_t>(3 * (32 * y + x) + channel)]);
         }},
        {"uniform noise",
         [&](int x, int y, int channel) { return uniform[static_cast<size_t>(3 * (32 * y + x) + channel)]; }},
    };
    for (const Case& test : cases) {
        for (int setUp = 0; setUp < 8; ++setUp) {
            // Eight set-ups cover four types with both ways of summing: setUp 5 is type 2 with
            // portable sums.
            const int type = setUp / 2;
            const bool pairedSums = setUp % 2 == 0;
            SCOPED_TRACE(std::string(test.name) + ", type " + std::to_string(type)
                         + (pairedSums ? "" : ", portable sums"));
            DctDecoder decoder;
            ASSERT_TRUE(decoder.Init(type, pairedSums));
            const DenseReference reference(type);
            for (int block = 0; block < 16; ++block) {
                const int bx = block % 4, by = block / 4;
                std::array<CodedChannel, 3> coded;
                std::vector<int64_t> expected[3];
                // Each row is 32 bytes of pixels and 4 to skip, so pixel 9 has its alpha at 36 + 4
                // + 3 = 43.
                std::vector<uint8_t> alpha(8 * 36, 5);
                for (int channel = 0; channel < 3; ++channel) {
                    coded[channel] = ForwardTransform(
                        [&](int x, int y) { return test.image(8 * bx + x, 8 * by + y, channel); }, type);
                    expected[channel] = reference.Channel(coded[channel].c, coded[channel].count);
                    CodedChannel vector = coded[channel];  // the decoder scales the first entry in place
                    decoder.DecodeBlockGray(vector.c.data(), vector.count, alpha.data(), 4);
                    for (int p = 0; p < 64; ++p) {
                        const int got = alpha[static_cast<size_t>(36 * (p / 8) + 4 * (p % 8) + 3)];
                        ASSERT_EQ(got, DenseReference::Clamp(expected[channel][static_cast<size_t>(p)]))
                            << "block " << block << " channel " << channel << " pixel " << p;
                    }
                }
                std::array<CodedChannel, 3> vectors = coded;
                std::vector<uint8_t> rgb(8 * 28, 7);
                decoder.DecodeBlockRGB(vectors[0].c.data(), vectors[0].count, vectors[1].c.data(), vectors[1].count,
                                       vectors[2].c.data(), vectors[2].count, rgb.data(), 4);
                // The RGB decode has scaled the three first entries, so they are restored;
                // otherwise the means would be multiplied by 32 twice.
                vectors = coded;
                std::vector<uint8_t> rgba(8 * 36, 7);
                decoder.DecodeBlockRGBA(vectors[0].c.data(), vectors[0].count, vectors[1].c.data(), vectors[1].count,
                                        vectors[2].c.data(), vectors[2].count, rgba.data(), 4, 99);
                for (size_t p = 0; p < 64; ++p) {
                    uint8_t want[3];
                    // The colours come from the unclamped channel sums, so a decoder that clamped
                    // a channel before converting could differ here.
                    DenseReference::Rgb(expected[0], expected[1], expected[2], p, want);
                    const uint8_t* inRgb = &rgb[28 * (p / 8) + 3 * (p % 8)];
                    const uint8_t* inRgba = &rgba[36 * (p / 8) + 4 * (p % 8)];
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_EQ(inRgb[k], want[k]) << "block " << block << " pixel " << p << " component " << k;
                        ASSERT_EQ(inRgba[k], want[k]);
                    }
                    ASSERT_EQ(inRgba[3], 99);
                    // The rows' extra bytes stay.
                    ASSERT_EQ(rgb[28 * (p / 8) + 24], 7);
                    ASSERT_EQ(rgba[36 * (p / 8) + 32], 7);
                }
            }
        }
    }
}

// Coefficients at and just past the 16-bit limit once dequantised, and ones
// whose 32-bit products wrap into it, decode to the dense sums: a value that
// wrapped would change sign and clamp to the other end.
TEST(DctDecoder, CoefficientsAroundTheSixteenBitLimitDecodeToTheDenseSums)
{
    // A first entry of 1023 scales to 32736 and still fits 16 bits, while 1024 gives 32768 and
    // does not; -1024 gives -32768 and fits, -1025 does not. At position 63 of type 0 the step is
    // 160, so 204 gives 32640 and 205 gives 32800.
    struct Case {
        int type;
        int position;  // zigzag
        int32_t value;
        int32_t dc;
    } cases[] = {
        {0, 0, 1023, 1023},        {0, 0, 1024, 1024},         {0, 0, -1024, -1024},      {0, 0, -1025, -1025},
        {0, 63, 204, 8},           {0, 63, 205, 8},            {0, 63, -204, 8},          {0, 63, -205, 8},
        {3, 1, 8191, 200},         {3, 1, 8192, 200},          {3, 1, -8192, 40},         {3, 1, -8193, 40},
        {3, 1, 16384, 100},        {3, 1, 1 << 30, 100},       {2, 2, -32768, 60},        {1, 5, 32767, 60},
    };
    for (const bool pairedSums : {true, false}) {
        for (const Case& test : cases) {
            SCOPED_TRACE("type " + std::to_string(test.type) + ", position " + std::to_string(test.position)
                         + ", value " + std::to_string(test.value) + (pairedSums ? "" : ", portable sums"));
            DctDecoder decoder;
            ASSERT_TRUE(decoder.Init(test.type, pairedSums));
            std::vector<int32_t> c(64, 0);
            c[0] = test.dc;
            // At position 0 this overwrites the mean, which is why those cases give the same
            // number for both.
            c[static_cast<size_t>(test.position)] = test.value;
            const int count = test.position + 1;
            // Channel works on its own copy, so c is still unscaled when the decoder gets it.
            const std::vector<int64_t> expected = DenseReference(test.type).Channel(c, count);
            std::vector<uint8_t> alpha(8 * 32, 5);
            decoder.DecodeBlockGray(c.data(), count, alpha.data(), 0);
            for (size_t p = 0; p < 64; ++p)
                ASSERT_EQ(alpha[4 * p + 3], DenseReference::Clamp(expected[p])) << "pixel " << p;
        }
    }
}

}  // namespace
