#include "platform/codec/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, EncodesAndDecodesTheVectorsOfTheStandard)
{
    const struct {
        const char* bytes;
        const char* text;
    } vectors[] = {
        {"", ""},             {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(Base64::encode(v.bytes, std::char_traits<char>::length(v.bytes)), v.text);
        EXPECT_EQ(Base64::decode(v.text), v.bytes);
    }
}

TEST(Base64, EveryByteValueSurvivesARoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(Base64::encode("\xFB\xFF", 2), "+/8=");
    EXPECT_EQ(Base64::decode(Base64::encode(all.data(), all.size())), all);
}

TEST(Base64, DecodingSkipsWhatIsNotOfTheAlphabet)
{
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"YWJj\n", "abc"},
        {"Zm9v\r\nYmFy", "foobar"},
        {" Z m 9 v Y g = = ", "foob"},
        {"YQ==", "a"},
        {"YW", "a"},           // a last group of two characters: one byte
        {"Zm9vYmE", "fooba"},  // of three characters: two bytes
        {"Y", ""},             // a single character carries no whole byte
        {"*!?=", ""},
        {"Zm=9v", "foo"},  // a fill character in the middle changes nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
}

}  // namespace
