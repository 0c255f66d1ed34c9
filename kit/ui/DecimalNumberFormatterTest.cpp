/*
 * Checks the formatter against tables of numbers and texts, in the process's initial locale and
 * again under a French one whose decimal comma would show up if the C library's locale leaked in.
 * A further test changes the shared device's profile to see the current region follow it.
 */
#include "kit/ui/DecimalNumberFormatter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/ui/UIDevice.h"

namespace {

struct FormatCase {
    const char* locale;
    double value;
    const char* text;
};

// An empty value means that the text must be refused.
struct ParseCase {
    const char* locale;
    const char* text;
    std::optional<double> value;
};

// Shared by both locale tests. The checks are EXPECTs that print their input, so one wrong case
// neither hides the others nor goes unnamed.
void checkAll()
{
    // "de_LI" and "xx_YY" are not in the table: the first falls back to German separators, the
    // second to the default ones. 0.0006 rounds up to 0.001, while -0.0001 rounds to zero and
    // loses its sign.
    const FormatCase formats[] = {
        {"en_US", 1234.5, "1,234.5"},        {"de_DE", 1234.5, "1.234,5"},
        {"en_US", -1234567, "-1,234,567"},   {"en_US", 0.12345, "0.123"},
        {"en_US", 0.0006, "0.001"},          {"en_US", -0.0001, "0"},
        {"de_CH", 12345.25, "12\u2019345.25"}, {"fr_FR", 1000, "1\u202F000"},
        {"de_LI", 1000.5, "1.000,5"},        {"xx_YY", 1000.5, "1,000.5"},
        {"en_US", 100, "100"},
    };
    for (const FormatCase& c : formats)
        EXPECT_EQ(DecimalNumberFormatter(DecimalNumberFormatter::localeWithIdentifier(c.locale)).stringFromNumber(c.value),
                  c.text)
            << c.locale << " " << c.value;

    // In "de_DE" the point of "12.5" is a grouping separator followed by one digit instead of
    // three, so the text is refused rather than read as 125.
    const ParseCase parses[] = {
        {"en_US", "1,234.5", 1234.5}, {"en_US", "12.5", 12.5},       {"en_US", "-0.5", -0.5},
        {"en_US", ".5", 0.5},         {"en_US", " 7 ", 7},           {"en_US", "1,23", std::nullopt},
        {"en_US", "1234,567", std::nullopt}, {"en_US", "1 234,5", std::nullopt}, {"en_US", "", std::nullopt},
        {"en_US", "-", std::nullopt}, {"en_US", "12a", std::nullopt}, {"en_US", "1e3", std::nullopt},
        {"de_DE", "1.234,5", 1234.5}, {"de_DE", "12,5", 12.5},       {"de_DE", "12.5", std::nullopt},
        {"de_DE", "1 234,5", std::nullopt}, {"fr_FR", "1\u202F234,5", 1234.5},
    };
    for (const ParseCase& c : parses)
        EXPECT_EQ(DecimalNumberFormatter(DecimalNumberFormatter::localeWithIdentifier(c.locale)).numberFromString(c.text),
                  c.value)
            << c.locale << " \"" << c.text << "\"";

    const std::pair<const char*, std::optional<double>> lenient[] = {
        {"1 234,5", 1234.5}, {"+3,25", 3.25}, {"-2", -2}, {"1e3", 1000}, {"", std::nullopt},
        {"1,2,3", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"++1", std::nullopt},
    };
    for (const auto& [text, value] : lenient)
        EXPECT_EQ(DecimalNumberFormatter::lenientNumberFromString(text), value) << "\"" << text << "\"";
}

TEST(DecimalNumberFormatterTest, WritesAndReadsByTheRegionsTable)
{
    checkAll();
}

// The process's own locale (one with a decimal comma) changes nothing.
TEST(DecimalNumberFormatterTest, TheProcessLocaleChangesNothing)
{
    // A null argument only asks for the locale. The answer is copied because a later setlocale
    // call may overwrite it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.utf8"))
        GTEST_SKIP() << "the fr_FR.utf8 locale is not installed";
    checkAll();
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(DecimalNumberFormatterTest, CurrentLocaleIsTheDevicesRegion)
{
    UIDeviceProfile profile = UIDeviceProfile::phone();
    profile.localeIdentifier = "de_DE";
    UIDevice::currentDevice()->setProfile(profile);
    EXPECT_EQ(DecimalNumberFormatter::currentLocale().decimalSeparator, ",");
    // The device is shared by the whole process, so the phone profile goes back for later tests;
    // its region is checked on the way.
    UIDevice::currentDevice()->setProfile(UIDeviceProfile::phone());
    EXPECT_EQ(DecimalNumberFormatter::currentLocale().identifier, "en_US");
}

}  // namespace
