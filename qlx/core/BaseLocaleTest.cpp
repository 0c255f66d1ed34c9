// The base library's texts and conversions do not depend on the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

std::string text(const BaseString* s)
{
    return s ? std::string(s->bytes(), s->length()) : std::string("<null>");
}

class FrenchLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
            GTEST_SKIP() << "the locale fr_FR.UTF-8 is not installed (localedef -i fr_FR -f UTF-8 fr_FR.UTF-8)";
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
        ASSERT_STREQ(buffer, "2,5") << "the French locale is active for the C library";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    BaseAutoreleasePool pool;
};

TEST_F(FrenchLocale, NumberTextsKeepTheDecimalPoint)
{
    EXPECT_EQ(text(BaseObject::stringFromObject(new (0) BaseNumber(2.5), nullptr)), "2.5");
    EXPECT_EQ(text(BaseObject::stringFromObject(new (0) BaseNumber(-1234567.125), nullptr)), "-1234567.125");
    EXPECT_EQ(text(BaseObject::stringFromObject(new (0) BaseNumber(1234567), nullptr)), "1234567");

    BaseDictionary d;
    d.setDoubleForCStringKey(2.5, "x", 0);
    EXPECT_EQ(text(d.stringForCStringKey("x", nullptr)), "2.500000");
    d.setIntForCStringKey(-12345, "i", 0);
    EXPECT_EQ(text(d.stringForCStringKey("i", nullptr)), "-12345");
}

TEST_F(FrenchLocale, ReadingNumbersIgnoresTheLocale)
{
    BaseString* s = BaseString::stringWithCString("2.5");
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(s, 0), 2.5);
    EXPECT_DOUBLE_EQ(BaseObject::doubleFromObject(BaseString::stringWithCString("2,5"), 0), 2.0);
    EXPECT_EQ(BaseString::stringWithCString(" 42")->intValue(), 42);
    EXPECT_EQ(BaseString::stringWithCString("-9000000000")->longLongValue(), -9000000000ll);
}

TEST_F(FrenchLocale, CaseMappingStaysPosix)
{
    EXPECT_EQ(text(BaseString::stringWithCString("\xc3\xa9" "a")->uppercaseString()), "\xc3\xa9" "A");
    EXPECT_EQ(text(BaseString::stringWithCString("\xc3\x89" "A")->lowercaseString()), "\xc3\x89" "a");
    EXPECT_EQ(text(BaseString::stringWithCString("\xc3\xa9l\xc3\xa8ve")->stringByRemovingDiacritics()), "eleve");
}

}  // namespace
