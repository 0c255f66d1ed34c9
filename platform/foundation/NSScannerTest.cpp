#include "platform/foundation/NSScanner.h"

#include <gtest/gtest.h>

namespace {

TEST(NSScannerTest, ScanLongLongReadsTheLeadingNumberOfATextOrGivesZero)
{
    const struct {
        const char* text;
        bool found;
        long long value;
        std::size_t location;  // after the scan
    } cases[] = {
        {"1048576", true, 1048576, 7},
        {"   42", true, 42, 5},
        {"\t\n 7 bytes", true, 7, 4},
        {"12abc", true, 12, 2},
        {"12.9", true, 12, 2},
        {"-15", true, -15, 3},
        {"+8", true, 8, 2},
        {"007", true, 7, 3},
        {"1 2", true, 1, 1},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"abc", false, 0, 0},
        {"-", false, 0, 0},
        {"- 5", false, 0, 0},
        {"0x10", true, 0, 1},
        {"9223372036854775807", true, 9223372036854775807LL, 19},
        {"99999999999999999999", true, 9223372036854775807LL, 20},
        {"-9223372036854775808", true, -9223372036854775807LL - 1, 20},
        {"-99999999999999999999", true, -9223372036854775807LL - 1, 21},
    };
    for (const auto& c : cases) {
        Ref<NSScanner> scanner = NSScanner::scannerWithString(NSString::stringWithUTF8String(c.text).get());
        long long value = -1;
        EXPECT_EQ(scanner->scanLongLong(&value), c.found) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(scanner->scanLocation(), c.location) << '"' << c.text << '"';
    }
}

TEST(NSScannerTest, NumbersAreReadOneAfterAnother)
{
    Ref<NSScanner> scanner = NSScanner::scannerWithString(NSString::stringWithUTF8String(" 3 14 x").get());
    long long first = 0;
    long long second = 0;
    long long third = -1;
    EXPECT_TRUE(scanner->scanLongLong(&first));
    EXPECT_TRUE(scanner->scanLongLong(&second));
    EXPECT_FALSE(scanner->isAtEnd());
    EXPECT_FALSE(scanner->scanLongLong(&third));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 14);
    EXPECT_EQ(third, 0);
    EXPECT_TRUE(NSScanner::scannerWithString(nullptr)->isAtEnd());
}

}  // namespace
