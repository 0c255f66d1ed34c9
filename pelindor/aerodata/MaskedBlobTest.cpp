#include "pelindor/aerodata/MaskedBlob.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSData.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/crypto/Base64.h"
#include "qlx/crypto/LittleEndian.h"
#include "qlx/crypto/NSDataMask.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

BaseBuffer* bufferOf(const std::string& bytes)
{
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A blob laid out by hand, so the reader is checked against the format and
// not only against the platform writer.
std::string blobWithKey(uint32_t key, const std::string& payload)
{
    std::string blob(8, '\0');
    auto* header = reinterpret_cast<uint8_t*>(blob.data());
    storeLittleEndian32(NSDataMask::kMarker, header);
    storeLittleEndian32(key ^ NSDataMask::kKeyConstant, header + 4);
    std::string masked = payload;
    for (size_t i = 0; i < masked.size(); ++i)
        masked[i] = static_cast<char>(masked[i] ^ static_cast<uint8_t>(key >> (8 * (i % 4))));
    return blob + masked;
}

TEST(MaskedBlobTest, Base64TextsAndBack)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(base64Encode("abc", 3)->view(), "YWJj");
    EXPECT_EQ(base64Encode("", 0)->view(), "");
    const struct {
        const char* text;
        const char* bytes;
    } decodings[] = {{"YWJj\n", "abc"}, {"YQ==", "a"}, {"YW", "a"}, {"Y", ""}, {"==", ""}, {"Y W\r\nJ j", "abc"}};
    for (const auto& c : decodings)
        EXPECT_EQ(textOf(base64DecodeString(BaseString::stringWithCString(c.text))), c.bytes) << c.text;
}

TEST(MaskedBlobTest, UnmasksWordsThenTrailingBytesWithTheLowKeyBytes)
{
    BaseAutoreleasePool pool;
    const std::string payload = "\x01\x02\x03\x04\x05";
    const std::string blob = blobWithKey(0xA1B2C3D4, payload);
    // The fifth byte is combined with the key's lowest byte only.
    EXPECT_EQ(static_cast<uint8_t>(blob[12]), 0x05 ^ 0xD4);
    BaseBuffer* plain = dataFromMaskedBuffer(bufferOf(blob));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(textOf(plain), payload);
}

TEST(MaskedBlobTest, RefusesWhatIsNotABlob)
{
    BaseAutoreleasePool pool;
    const std::string empty = blobWithKey(7, "");
    BaseBuffer* header = dataFromMaskedBuffer(bufferOf(empty));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->length(), 0u);
    EXPECT_EQ(dataFromMaskedBuffer(bufferOf(empty.substr(0, 7))), nullptr);
    std::string wrongMarker = empty;
    wrongMarker[0] ^= 1;
    EXPECT_EQ(dataFromMaskedBuffer(bufferOf(wrongMarker)), nullptr);
    EXPECT_EQ(dataFromMaskedBuffer(nullptr), nullptr);
}

TEST(MaskedBlobTest, PlatformMaskingReadsBackThroughBase64WithFreshKeys)
{
    BaseAutoreleasePool pool;
    const std::string payload = "outline of seventeen";
    Ref<NSData> data = NSData::dataWithBytes(payload.data(), payload.size());
    Ref<NSData> first = NSDataMask::maskedRepresentation(data.get());
    Ref<NSData> second = NSDataMask::maskedRepresentation(data.get());
    EXPECT_NE(std::string(static_cast<const char*>(first->bytes()), first->length()),
              std::string(static_cast<const char*>(second->bytes()), second->length()));
    for (const Ref<NSData>& blob : {first, second}) {
        BaseString* text = base64Encode(blob->bytes(), blob->length());
        BaseBuffer* plain = dataFromMaskedBuffer(base64DecodeString(text));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(textOf(plain), payload);
    }
}

} // namespace
