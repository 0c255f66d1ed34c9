#include "pelindor/audio/BaseMorse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BaseMorseTest, PatternsOfTexts)
{
    auto* morse = new BaseMorse();
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"VOR", ". . . _   _ _ _   . _ .   "},
        {"vor", ". . . _   _ _ _   . _ .   "},
        {"e t", ".          _   "},  // a blank: seven more
        {"Zé1", "_ _ . .      . _ _ _ _   "},  // "é" has no pattern: only its pauses
        {"CH", "_ . _ .   . . . .   "},  // by single character, never the two-letter key
        {"\\/&:", ". _ _ _ _ .   _ . . _ .   . _ . . .   _ _ _ . . .   "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(morse->morseFromText(c.text), c.pattern) << c.text;
    EXPECT_EQ(morse->patternForCharacter("CH"), "_ _ _ _");
    EXPECT_EQ(morse->patternForCharacter("A"), "");
    BaseObject::release(morse);
}

TEST(BaseMorseTest, VorIsTwentySixSamples)
{
    auto* morse = new BaseMorse();
    EXPECT_EQ(morse->morseFromText("VOR").size(), 26u);
    BaseObject::release(morse);
}

}  // namespace
