#include "platform/foundation/NSString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Utf8Case {
    const char* label;
    std::string bytes;
    bool valid;
};

TEST(NSStringTest, MakesNilFromBytesThatAreNotUtf8)
{
    const Utf8Case cases[] = {
        {"ascii", "plain text", true},
        {"empty", "", true},
        {"two-byte", "caf\xC3\xA9", true},
        {"three-byte", "\xE2\x82\xAC", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"last code point", "\xF4\x8F\xBF\xBF", true},
        {"U+FFFF", "\xEF\xBF\xBF", true},
        {"lone continuation", "a\x80", false},
        {"truncated two-byte", "caf\xC3", false},
        {"truncated four-byte", "\xF0\x9F\x98", false},
        {"bad continuation", "\xE2\x28\xA1", false},
        {"overlong two-byte", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"invalid lead byte", "\xFF", false},
    };
    for (const auto& c : cases) {
        auto fromBytes = NSString::stringWithBytes(c.bytes.data(), c.bytes.size());
        auto fromCString = NSString::stringWithUTF8String(c.bytes.c_str());
        EXPECT_EQ(bool(fromBytes), c.valid) << c.label;
        EXPECT_EQ(bool(fromCString), c.valid) << c.label;
        if (c.valid) {
            EXPECT_EQ(std::string(fromBytes->UTF8String()), c.bytes) << c.label;
        }
    }
    EXPECT_FALSE(NSString::stringWithUTF8String(nullptr));
}

TEST(NSStringTest, ReadingStopsAtUPlus0000)
{
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    auto string = NSString::stringWithBytes(bytes, sizeof bytes);
    ASSERT_TRUE(string);
    EXPECT_STREQ(string->UTF8String(), "ab");
    // The characters after it still belong to the string.
    EXPECT_FALSE(string->isEqual(NSString::stringWithUTF8String("ab").get()));
    EXPECT_EQ(string->description(), std::string(bytes, sizeof bytes));
}

TEST(NSStringTest, EqualTextsAreEqualAndHashAlike)
{
    auto a = NSString::stringWithUTF8String("message");
    auto b = NSString::stringWithBytes("message", 7);
    auto other = NSString::stringWithUTF8String("messages");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
}

}  // namespace
