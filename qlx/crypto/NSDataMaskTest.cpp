/*
 * Checks that masked data comes back unchanged, that the blob has the expected layout, that
 * foreign input gives nil and that masking twice gives different blobs. The random word is not
 * fixed: the layout test recovers it from the header.
 */
#include <gtest/gtest.h>

#include <string>

#include "qlx/crypto/LittleEndian.h"
#include "qlx/crypto/NSDataMask.h"

namespace {

std::string bytesOf(const Ref<NSData>& data)
{
    // The marker text keeps a nil result distinct from empty data in comparisons.
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string("<nil>");
}

Ref<NSData> dataOf(const std::string& bytes)
{
    return NSData::dataWithBytes(bytes.data(), bytes.size());
}

TEST(NSDataMaskTest, RoundTripsShortAndLongData)
{
    // Covers no data, partial words alone, one and two whole words, and partial words after whole
    // ones.
    for (std::size_t length = 0; length <= 9; ++length) {
        std::string plain;
        for (std::size_t i = 0; i < length; ++i)
            plain += static_cast<char>(0xA0 + i);
        Ref<NSData> masked = NSDataMask::maskedRepresentation(dataOf(plain).get());
        ASSERT_TRUE(masked);
        EXPECT_EQ(masked->length(), length + 8);
        Ref<NSData> back = NSDataMask::dataFromMaskedData(masked.get());
        ASSERT_TRUE(back) << length;
        EXPECT_EQ(bytesOf(back), plain) << length;
    }
}

// The marker, the hidden word, whole words and the partial last word.
TEST(NSDataMaskTest, BlobLayout)
{
    std::string plain = "ABCDEFG";
    std::string blob = bytesOf(NSDataMask::maskedRepresentation(dataOf(plain).get()));
    const auto* raw = reinterpret_cast<const uint8_t*>(blob.data());
    EXPECT_EQ(loadLittleEndian32(raw), NSDataMask::kMarker);
    uint32_t word = loadLittleEndian32(raw + 4) ^ NSDataMask::kKeyConstant;
    // Both sides are loaded lowest byte first, so the check does not depend on the host's byte
    // order.
    EXPECT_EQ(loadLittleEndian32(raw + 8), loadLittleEndian32(reinterpret_cast<const uint8_t*>("ABCD")) ^ word);
    // The last three letters, E to G, meet the word's three lowest bytes; its top byte goes
    // unused.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(raw[12 + i], static_cast<uint8_t>(plain[4 + i] ^ (word >> (8 * i)))) << i;
}

TEST(NSDataMaskTest, ForeignBlobsAreNil)
{
    EXPECT_FALSE(NSDataMask::dataFromMaskedData(nullptr));
    EXPECT_FALSE(NSDataMask::dataFromMaskedData(dataOf("1234567").get()));
    // Long enough for a header, but its first word is not the marker.
    std::string header(8, '\0');
    EXPECT_FALSE(NSDataMask::dataFromMaskedData(dataOf(header).get()));

    // With the marker in place the same 8 bytes are accepted as a blob without payload, which is
    // empty data and not nil.
    storeLittleEndian32(NSDataMask::kMarker, reinterpret_cast<uint8_t*>(header.data()));
    Ref<NSData> empty = NSDataMask::dataFromMaskedData(dataOf(header).get());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
}

TEST(NSDataMaskTest, FreshWordForEveryBlob)
{
    Ref<NSData> plain = dataOf("same payload");
    Ref<NSData> first = NSDataMask::maskedRepresentation(plain.get());
    Ref<NSData> second = NSDataMask::maskedRepresentation(plain.get());
    // Equal random words would make the blobs equal, a chance of about one in 2^32.
    EXPECT_NE(bytesOf(first), bytesOf(second));
    // Each blob carries its own word, so both unmask to the same payload.
    EXPECT_EQ(bytesOf(NSDataMask::dataFromMaskedData(first.get())), bytesOf(NSDataMask::dataFromMaskedData(second.get())));
}

}  // namespace
