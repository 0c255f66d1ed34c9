// The base library's texts and conversions do not depend on the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Runs each test with the C library set to French, where printf writes 2.5 as 2,5, so that a
// conversion that follows the process locale shows up as a wrong text. The tests are skipped on
// machines without that locale.
class FrenchLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            GTEST_SKIP() << "the locale fr_FR.UTF-8 is not installed (localedef -i fr_FR -f UTF-8 fr_FR.UTF-8)";
        // Proves the comma is really in force; otherwise the tests could pass without showing
        // anything.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
        ASSERT_STREQ(buffer, "2,5") << "the French locale is active for the C library";
    }
    // The locale belongs to the whole process, so later tests in the same program would inherit
    // French without this reset.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    BaseAutoreleasePool pool;
};

TEST_F(FrenchLocale, NumberTextsKeepTheDecimalPoint)
{
    EXPECT_EQ(textOf(BaseObject::stringFromObject(new (0) BaseNumber(2.5), nullptr)), "2.5");
    EXPECT_EQ(textOf(BaseObject::stringFromObject(new (0) BaseNumber(-1234567.125), nullptr)), "-1234567.125");
    EXPECT_EQ(textOf(BaseObject::stringFromObject(new (0) BaseNumber(1234567), nullptr)), "1234567");

    BaseDictionary d;
    d.setDoubleForCStringKey(2.5, "x", 0);
    // The dictionary gives six decimals, as %f does, where BaseNumber's own text is the short 2.5.
    EXPECT_EQ(textOf(d.stringForCStringKey("x", nullptr)), "2.500000");
    d.setIntForCStringKey(-12345, "i", 0);
    EXPECT_EQ(textOf(d.stringForCStringKey("i", nullptr)), "-12345");
}

TEST_F(FrenchLocale, ReadingNumbersIgnoresTheLocale)
{
    BaseString* s = BaseString::stringWithCString("2.5");
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(s, 0), 2.5);
    // Parsing stops at the comma and keeps the 2; a strtod that follows the locale would read 2.5
    // here.
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(BaseString::stringWithCString("2,5"), 0), 2.0);
    EXPECT_EQ(BaseString::stringWithCString(" 42")->intValue(), 42);
    EXPECT_EQ(BaseString::stringWithCString("-9000000000")->longLongValue(), -9000000000ll);
}

TEST_F(FrenchLocale, CaseMappingStaysPosix)
{
    // The bytes c3 a9 are a small e with acute in UTF-8. Only the ASCII letter changes case,
    // although the French locale has a capital for the accented one.
    EXPECT_EQ(textOf(BaseString::stringWithCString("\xc3\xa9" "a")->uppercaseString()), "\xc3\xa9" "A");
    EXPECT_EQ(textOf(BaseString::stringWithCString("\xc3\x89" "A")->lowercaseString()), "\xc3\x89" "a");
    // Stripping accents is independent of that rule: both accented letters become a plain e.
    EXPECT_EQ(textOf(BaseString::stringWithCString("\xc3\xa9l\xc3\xa8ve")->stringByRemovingDiacritics()), "eleve");
}

TEST_F(FrenchLocale, FormatterPrintsADecimalPoint)
{
    EXPECT_EQ(textOf(BaseString::stringWithFormat("%f|%.15g|%e|%g|%5.2f|%E|%G", 2.5, 0.1, 1234.5, 0.25, 3.14159, 1.5,
                                                1e-10)),
              "2.500000|0.1|1.234500e+03|0.25| 3.14|1.500000E+00|1E-10");
    // Grouping of thousands stays off too.
    EXPECT_EQ(textOf(BaseString::stringWithFormat("%d %'d", 1234567, 1234567)), "1234567 %'d");
    // The thread's own locale is given back after formatting.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2,5");
}

TEST_F(FrenchLocale, DescriptionTextsKeepTheDecimalPoint)
{
    BaseArray array;
    array.addObject(new (0) BaseNumber(2.5));
    array.addObject(new (0) BaseNumber(-0.125));
    array.addObject(new (0) BaseDate(1358380833.25));
    EXPECT_EQ(textOf(array.toString(BaseFormatJSON | BaseFormatCompact)), "[2.5,-0.125,1358380833.25]");
    // JSON keeps the date as seconds with their fraction, while the property list writes a UTC
    // time and drops the quarter second.
    EXPECT_EQ(textOf(array.toString(BaseFormatXMLPropertyList | BaseFormatCompact)),
              "<array><real>2.5</real><real>-0.125</real><date>2013-01-17T00:00:33Z</date></array>");
    EXPECT_EQ(textOf(BaseString::stringWithFormat("%@", &array)), "{ 2.5, -0.125, 1358380833.25 }");
    // Day and month names are read in English, not as the locale's own names.
    BaseDate date("Thu, 17 Jan 2013 00:00:33 GMT");
    EXPECT_EQ(date.seconds(), 1358380833.0);
}

}  // namespace
