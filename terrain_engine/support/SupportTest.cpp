#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "terrain_engine/support/CQRBits.h"
#include "terrain_engine/support/CQRThread.h"
#include "terrain_engine/support/CQRTreeH.h"
#include "terrain_engine/support/EngineStrings.h"
#include "tools/terrain_package/ByteWriter.h"
#include "tools/terrain_package/HuffmanEncoder.h"

namespace {

TEST(EngineStrings, PathsAndComparisons)
{
    EXPECT_EQ(NormalisePath("a\\b\\c.zr3"), "a/b/c.zr3");
    EXPECT_EQ(DirectoryOf("/data/pkg/file.zr3"), "/data/pkg/");
    EXPECT_EQ(DirectoryOf("file.zr3"), "");
    EXPECT_EQ(StrCompare("ab", "abc"), -1);
    EXPECT_EQ(StrCompare("\xC0", "a"), 1);  // unsigned bytes
    EXPECT_EQ(StrCompare("same", "same"), 0);
    EXPECT_EQ(StrCompare(nullptr, "a"), 0);
    char field[4];
    StrCopyN(field, "abcdef", sizeof field);
    EXPECT_STREQ(field, "abc");
    struct { int64_t v; int width; } widths[] = {{0, 0}, {1, 1}, {255, 8}, {256, 9}, {-3, 1}};
    for (auto c : widths)
        EXPECT_EQ(BitWidth(c.v), c.width) << c.v;
}

TEST(CQRBits, ReadsLeastSignificantBitFirstAndFailsPastTheEnd)
{
    const uint8_t bytes[] = {0x06, 0xFF};
    CQRBits bits;
    bits.Attach(bytes, sizeof bytes);
    EXPECT_EQ(bits.ReadBits(3), 6u);
    bits.ReadBits(6);
    EXPECT_EQ(bits.BytesUsed(), 2);
    EXPECT_FALSE(bits.Overrun());
    EXPECT_EQ(bits.ReadBits(7), 0x7Fu);
    EXPECT_EQ(bits.ReadBit(), 0);
    EXPECT_TRUE(bits.Overrun());

    // Fields across byte boundaries, and past the 32nd bit.
    const uint8_t wide[] = {0xA5, 0x5A, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
    bits.Attach(wide, sizeof wide);
    EXPECT_EQ(bits.ReadBits(4), 0x5u);
    EXPECT_EQ(bits.ReadBits(12), 0x5AAu);
    EXPECT_EQ(bits.ReadBits(40), 0x341200FFu);  // the last 8 bits only advance
    EXPECT_EQ(bits.Position(), 56u);
    EXPECT_EQ(bits.ReadBits(0), 0u);
    EXPECT_EQ(bits.ReadBits(12), 0xA78u);
    EXPECT_FALSE(bits.Overrun());
    EXPECT_EQ(bits.ReadBits(8), 0x9u);  // 4 bits short of the end
    EXPECT_TRUE(bits.Overrun());
}

// Fields of every width from every bit offset, far from the end (read eight
// bytes at a time) and running up to it, agree with the same bits read one by one.
TEST(CQRBits, FieldsAgreeWithSingleBitsAtEveryOffsetAndWidth)
{
    std::mt19937 random(9);
    std::vector<uint8_t> bytes(24);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    for (int width = 1; width <= 32; ++width) {
        for (int start = 0; start + width <= 8 * static_cast<int>(bytes.size()); ++start) {
            CQRBits field, single;
            field.Attach(bytes.data(), bytes.size());
            single.Attach(bytes.data(), bytes.size());
            field.ReadBits(start);
            single.ReadBits(start);
            uint32_t expected = 0;
            for (int i = 0; i < width; ++i)
                expected |= static_cast<uint32_t>(single.ReadBit()) << i;
            ASSERT_EQ(field.ReadBits(width), expected) << "width " << width << " from bit " << start;
            ASSERT_EQ(field.Position(), single.Position());
            ASSERT_FALSE(field.Overrun());
        }
    }
}

TEST(CQRTreeH, DecodesOneLeafAndTwoLeafTrees)
{
    // bit 0, then 0x41 least significant bit first: one leaf.
    const uint8_t oneLeaf[] = {0x82, 0x00};
    uint8_t out[5];
    int used = -1;
    CQRTreeH tree;
    ASSERT_TRUE(tree.Decode(oneLeaf, sizeof oneLeaf, 5, out, &used));
    EXPECT_EQ(used, 2);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0x41);

    // 1, 0, 0x00, 0, 0x01 then the codes 0, 1, 1: bits 1 0 00000000 0 10000000 0 1 1.
    std::vector<int> stream = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    uint8_t bytes[3] = {};
    for (size_t i = 0; i < stream.size(); ++i)
        bytes[i / 8] |= static_cast<uint8_t>(stream[i] << (i % 8));
    uint8_t symbols[3];
    ASSERT_TRUE(tree.Decode(bytes, sizeof bytes, 3, symbols, &used));
    EXPECT_EQ(symbols[0], 0);
    EXPECT_EQ(symbols[1], 1);
    EXPECT_EQ(symbols[2], 1);
    EXPECT_EQ(used, 3);
}

TEST(CQRTreeH, RefusesTruncatedAndOversizedTrees)
{
    uint8_t out[8];
    int used = 0;
    CQRTreeH tree;
    const uint8_t truncated[] = {0x01};  // an internal node and nothing more
    EXPECT_FALSE(tree.Decode(truncated, sizeof truncated, 4, out, &used));
    std::vector<uint8_t> allOnes(4096, 0xFF);  // internal nodes without end
    EXPECT_FALSE(tree.Decode(allOnes.data(), allOnes.size(), 4, out, &used));
    const uint8_t twoLeavesFiveCodes[] = {0x01, 0x00, 0x00};  // 19 bits of tree, 5 of codes
    EXPECT_TRUE(tree.Decode(twoLeavesFiveCodes, sizeof twoLeavesFiveCodes, 5, out, &used));
    EXPECT_FALSE(tree.Decode(twoLeavesFiveCodes, sizeof twoLeavesFiveCodes, 6, out, &used));
    EXPECT_FALSE(tree.Decode(truncated, sizeof truncated, 0, out, &used));
}

// A comb tree over the symbols 0 to depth: symbol k is coded as k ones and a
// zero, the last one as depth ones, so codes reach depth bits.
std::vector<uint8_t> CombStream(int depth, const std::vector<uint8_t>& symbols)
{
    BitWriter out;
    for (int k = 0; k < depth; ++k) {
        out.Bits(0b01, 2);  // an internal node, then its first child: a leaf
        out.Bits(static_cast<uint32_t>(k), 8);
    }
    out.Bit(0);
    out.Bits(static_cast<uint32_t>(depth), 8);
    for (uint8_t s : symbols) {
        for (int k = 0; k < s; ++k)
            out.Bit(1);
        if (s < depth)
            out.Bit(0);
    }
    return out.bytes;
}

// Symbols mostly small, with a long thin tail up to top.
std::vector<uint8_t> SkewedSymbols(size_t n, int top, uint32_t seed)
{
    std::mt19937 random(seed);
    std::geometric_distribution<int> small(0.3);
    std::uniform_int_distribution<int> any(0, top);
    std::vector<uint8_t> symbols(n);
    for (size_t i = 0; i < n; ++i)
        symbols[i] = static_cast<uint8_t>(i % 17 == 0 ? any(random) : std::min(small(random), top));
    return symbols;
}

// Streams of known symbols decode to them whatever the code lengths (inside
// and beyond the lookup's reach), the stream's size and what follows it; a
// stream cut short by one byte is refused.
TEST(CQRTreeH, DecodesKnownSymbolsOfShortAndLongCodes)
{
    std::mt19937 random(7);
    std::vector<uint8_t> uniform(6000);
    for (uint8_t& b : uniform)
        b = static_cast<uint8_t>(random());
    const std::vector<uint8_t> fewSymbols = {3, 200, 3, 3, 17};
    struct Case {
        const char* name;
        std::vector<uint8_t> symbols;
        std::vector<uint8_t> stream;
    };
    const std::vector<uint8_t> skewed = SkewedSymbols(20000, 255, 3);
    const std::vector<uint8_t> comb20 = SkewedSymbols(3000, 20, 4);
    const std::vector<uint8_t> comb255 = SkewedSymbols(3000, 255, 5);
    const Case cases[] = {
        {"full alphabet, uniform", uniform, EncodeHuffman(uniform)},
        {"skewed: codes past the lookup", skewed, EncodeHuffman(skewed)},
        {"a few symbols, shorter than a refill", fewSymbols, EncodeHuffman(fewSymbols)},
        {"comb of 20", comb20, CombStream(20, comb20)},
        {"comb of 255", comb255, CombStream(255, comb255)},
        {"comb of 255, one symbol of the longest code", {255}, CombStream(255, {255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.symbols.size());
        std::vector<uint8_t> out(c.symbols.size());
        CQRTreeH tree;
        int used = -1;
        ASSERT_TRUE(tree.Decode(c.stream.data(), c.stream.size(), count, out.data(), &used));
        EXPECT_EQ(out, c.symbols);
        EXPECT_EQ(used, static_cast<int>(c.stream.size()));

        std::vector<uint8_t> followed = c.stream;
        followed.insert(followed.end(), 40, 0xA5);
        std::fill(out.begin(), out.end(), 0);
        ASSERT_TRUE(tree.Decode(followed.data(), followed.size(), count, out.data(), &used));
        EXPECT_EQ(out, c.symbols);
        EXPECT_EQ(used, static_cast<int>(c.stream.size()));

        // The cut stream sits at the end of its own allocation, so a read past it shows.
        std::vector<uint8_t> cut(c.stream.begin(), c.stream.end() - 1);
        EXPECT_FALSE(tree.Decode(cut.data(), cut.size(), count, out.data(), &used));
    }
}

// A worker that parks when asked and counts its turns.
class CountingThread : public CQRThread
{
public:
    int Run() override
    {
        while (!StopRequested()) {
            AcknowledgePause(PauseRequested());
            if (!PauseRequested())
                turns.fetch_add(1);
            usleep(1000);
        }
        return 1;
    }
    std::atomic<int> turns{0};
};

TEST(CQRThread, NeverStartedThreadNeitherPausesNorBlocks)
{
    CountingThread thread;
    EXPECT_EQ(thread.Pause(), 0);
    EXPECT_EQ(thread.Resume(), 0);
    EXPECT_EQ(thread.RequestStop(), 0);
    thread.Stop();
    EXPECT_EQ(thread.IsRunning(), 0);
}

TEST(CQRThread, PauseParksTheBodyAndStopJoins)
{
    CountingThread thread;
    ASSERT_EQ(thread.Start(), 1);
    EXPECT_EQ(thread.Start(), 0);  // already running
    ASSERT_EQ(thread.Pause(), 1);
    int parked = thread.turns.load();
    EXPECT_EQ(thread.turns.load(), parked);
    EXPECT_EQ(thread.Resume(), 1);
    while (thread.turns.load() == parked)
        usleep(1000);
    thread.Stop();
    EXPECT_EQ(thread.IsRunning(), 0);
    ASSERT_EQ(thread.Start(), 1);  // restartable after a stop
    EXPECT_EQ(thread.RequestStop(), 1);
    while (thread.IsRunning())
        usleep(1000);
}

TEST(CQRThread, BodyThatEndsByItselfIsJoinedOnRestartAndDestruction)
{
    CQRThread thread;  // the base body returns at once
    ASSERT_EQ(thread.Start(), 1);
    while (thread.IsRunning())
        usleep(1000);
    EXPECT_EQ(thread.Pause(), 0);
    EXPECT_EQ(thread.Start(), 1);
}

}  // namespace
