#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSStringNormalization.h"

namespace {

struct NormalizationCase {
    const char* what;
    std::string input;
    std::string composed;
};

TEST(NSStringNormalizationTest, ComposesCanonicalSequences)
{
    const NormalizationCase cases[] = {
        {"e with a combining acute", "e\xCC\x81", "\xC3\xA9"},
        {"already composed", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"Hangul jamo", "\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},
        {"A, ring above and acute in a name", "A\xCC\x8A\xCC\x81.txt", "\xC7\xBA.txt"},
        {"singleton Angstrom sign", "\xE2\x84\xAB", "\xC3\x85"},
        {"plain text with a NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const NormalizationCase& c : cases) {
        std::string result = "untouched";
        EXPECT_TRUE(NSStringNormalizeToNFC(c.input, result)) << c.what;
        EXPECT_EQ(result, c.composed) << c.what;
    }
}

TEST(NSStringNormalizationTest, RefusesMalformedUTF8)
{
    const std::string malformed[] = {"\xC3", "a\xFF", "\xED\xA0\x80", "\xC0\xAF"};
    for (const std::string& text : malformed) {
        std::string result = "untouched";
        EXPECT_FALSE(NSStringNormalizeToNFC(text, result));
        EXPECT_EQ(result, "untouched");
    }
}

}  // namespace
