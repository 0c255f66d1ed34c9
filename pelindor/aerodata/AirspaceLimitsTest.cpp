#include "pelindor/aerodata/AirspaceLimits.h"

#include <gtest/gtest.h>

namespace {

TEST(AirspaceLimitsTest, FeetAndShownTexts)
{
    const std::optional<std::string> none;
    const struct {
        std::optional<std::string> lower, upper;
        int minAlt, maxAlt;
        const char *lowerShown, *upperShown;
    } cases[] = {
        {"SFC", "UNL", 0, 60000, "SFC", "60000 ft"},
        {"GND", "FL 95", 0, 9500, "GND", "FL 95"},
        {"1500 m MSL", "FL95", 4900, 9500, "4900 ft", "FL95"},
        // Metres with or without a blank, at the end of the text or before a word.
        {"1500m", "1500 M", 4900, 4900, "4900 ft", "4900 ft"},
        {"300M AGL", "2000m MSL", 0, 6600, "300M AGL", "6600 ft"},
        // "MSL" and "m" of no unit are feet.
        {"1500 MSL", "2500 Mountain", 1500, 2500, "1500 MSL", "2500 Mountain"},
        {"1000ft AGL", "1000ft AGL", 0, 195000, "1000ft AGL", "1000ft AGL"},
        {"2500", "4500ft", 2500, 4500, "2500", "4500ft"},
        {"3000 ft ALT", "5500 FT AMSL", 3000, 5500, "3000 ft ALT", "5500 FT AMSL"},
        {"0", "0", 0, 60000, "0", "60000 ft"},
        {"-500", "unl", 0, 60000, "0 ft", "60000 ft"},
        {"fl 65", "fl 145", 6500, 14500, "fl 65", "fl 145"},
        {none, "FL 65", 0, 6500, "", "FL 65"},
        {"SFC", none, 0, 60000, "SFC", ""},
        // Numbers too long for an int stay finite and positive.
        {"99999999999999 m", "FL 99999999999", 32808400, 999999900, "32808400 ft", "FL 99999999999"},
    };
    for (const auto& c : cases) {
        const AirspaceLimits limits(c.lower, c.upper);
        const std::string label = c.lower.value_or("(none)") + " / " + c.upper.value_or("(none)");
        EXPECT_EQ(limits.minAlt, c.minAlt) << label;
        EXPECT_EQ(limits.maxAlt, c.maxAlt) << label;
        EXPECT_EQ(limits.lower, c.lowerShown) << label;
        EXPECT_EQ(limits.upper, c.upperShown) << label;
    }
}

TEST(AirspaceLimitsTest, ParseAltitude)
{
    const struct {
        const char* text;
        int feet;
    } cases[] = {
        {"UNL", 60000}, {"UNLTD", 60000}, {"SFC", 0}, {"GND", 0}, {"FL 95", 9500}, {"FL95", 9500},
        {"1500 m MSL", 4921}, {"1500m", 4921}, {"1500 M", 4921}, {"1000ft AGL", -1}, {"1000 SFC", -1},
        {"2500", 2500}, {"0.5", 0}, {"", 0}, {"abc", 0}, {"1000 GND MSL", 1000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AirspaceLimits::parseAltitude(c.text), c.feet) << c.text;
}

}  // namespace
