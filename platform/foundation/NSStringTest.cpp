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
        // After runs of ASCII that span whole eight-byte blocks and part of one.
        {"two-byte across a block end", "abcdefg\xC3\xA9", true},
        {"four-byte after two blocks", "abcdefghijklmnop\xF0\x9F\x98\x80", true},
        {"lone continuation after a block", "abcdefgh\x80", false},
        {"invalid lead byte at a block end", "abcdefghijklmno\xFF", false},
        {"truncated three-byte after a block", "abcdefghij\xE2\x82", false},
        {"surrogate after a block", "abcdefgh\xED\xA0\x80xyz", false},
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

namespace {

struct PathCase {
    const char* path;
    const char* appended;  // the path with "c" appended
    const char* last;
    const char* deleted;
};

TEST(NSStringTest, WorksOnPathComponents)
{
    const PathCase cases[] = {
        {"/a/b", "/a/b/c", "b", "/a"},
        {"/a/b/", "/a/b/c", "b", "/a"},
        {"/a", "/a/c", "a", "/"},
        {"/", "/c", "/", "/"},
        {"a", "a/c", "a", ""},
        {"", "c", "", ""},
        {"a//", "a/c", "a", ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        Ref<NSString> path = NSString::stringWithUTF8String(c.path);
        EXPECT_STREQ(path->stringByAppendingPathComponent("c")->UTF8String(), c.appended);
        EXPECT_STREQ(path->lastPathComponent()->UTF8String(), c.last);
        EXPECT_STREQ(path->stringByDeletingLastPathComponent()->UTF8String(), c.deleted);
    }
    Ref<NSString> base = NSString::stringWithUTF8String("/a/");
    EXPECT_STREQ(base->stringByAppendingPathComponent("/b/")->UTF8String(), "/a/b");
    EXPECT_STREQ(base->stringByAppendingPathComponent("")->UTF8String(), "/a");
}

TEST(NSStringTest, ComparesAffixesCaseAndOrderByBytes)
{
    Ref<NSString> name = NSString::stringWithUTF8String("chart.pdf");
    EXPECT_TRUE(name->hasSuffix("pdf"));
    EXPECT_FALSE(name->hasSuffix("PDF"));
    EXPECT_TRUE(name->hasPrefix("chart"));
    EXPECT_FALSE(name->hasPrefix("chart.pdf!"));
    EXPECT_STREQ(NSString::stringWithUTF8String("caf\xC3\xA9 pdf")->uppercaseString()->UTF8String(),
                 "CAF\xC3\xA9 PDF");
    Ref<NSString> upper = NSString::stringWithUTF8String("B");
    Ref<NSString> lower = NSString::stringWithUTF8String("a");
    EXPECT_EQ(upper->compare(lower.get()), -1);
    EXPECT_EQ(lower->compare(upper.get()), 1);
    EXPECT_EQ(lower->compare(NSString::stringWithUTF8String("a").get()), 0);
}

}  // namespace

TEST(NSStringLocalizedOrderTest, FileNamesOrderAsAUserSeesThem)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"chart 9.pdf", "chart 10.pdf", -1},
        {"chart 010.pdf", "chart 9.pdf", 1},
        {"LSZH_vac.pdf", "lszh_arr.pdf", 1},
        {"Écully 2.pdf", "Ecully 10.pdf", -1},
        {"écully.pdf", "Ecully.pdf", 1}, // equal but for case and accent: the bytes decide
        {"a.pdf", "a.pdf", 0},
        {"ab", "a", 1},
        {"2", "a", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NSString::stringWithUTF8String(c.a)->localizedStandardCompare(NSString::stringWithUTF8String(c.b).get()),
                  c.order)
            << c.a << " / " << c.b;
        EXPECT_EQ(NSString::stringWithUTF8String(c.b)->localizedStandardCompare(NSString::stringWithUTF8String(c.a).get()),
                  -c.order)
            << c.b << " / " << c.a;
    }
}
