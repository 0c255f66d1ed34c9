#include "qlx/crypto/Base64.h"

#include <gtest/gtest.h>

#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

std::string encode(const std::string& bytes)
{
    BaseBuffer* buffer = new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    BaseString* text = base64EncodeBuffer(buffer);
    return std::string(text->bytes(), text->length());
}

std::string decode(const std::string& text)
{
    BaseBuffer* bytes = base64DecodeString(new (0) BaseString(text.data(), static_cast<int>(text.size())));
    return std::string(bytes->bytes(), bytes->length());
}

TEST(Base64Test, EncodesAndDecodesTheVectorsOfTheStandard)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(encode(v.bytes), v.text);
        EXPECT_EQ(decode(v.text), v.bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(encode(std::string("\xFB\xFF", 2)), "+/8=");
    EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64Test, DecodingSkipsWhatIsNotOfTheAlphabet)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(decode("Zm9v\nYmFy"), "foobar");
    EXPECT_EQ(decode(" Z m 9 v Y g = = "), "foob");
    EXPECT_EQ(decode("Zm9vYg"), "foob");
    EXPECT_EQ(decode("Z"), "");
    EXPECT_EQ(decode("*!?"), "");
    EXPECT_EQ(base64DecodeString(nullptr)->length(), 0u);
    EXPECT_EQ(base64EncodeBuffer(nullptr)->length(), 0u);
}

}  // namespace
