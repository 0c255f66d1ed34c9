#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTypedDictionary.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// What the C library prints for the same directive in the "C" locale.
template <class... Arguments>
std::string systemPrint(const char* format, Arguments... arguments)
{
    BaseCLocaleScope cLocale;
    char buffer[1024];
    int n = std::snprintf(buffer, sizeof buffer, format, arguments...);
    return std::string(buffer, static_cast<std::size_t>(n));
}

template <class... Arguments>
std::string formatted(const char* format, Arguments... arguments)
{
    return textOf(BaseString::stringWithFormat(format, arguments...));
}

class BaseStringFormatterTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

// The directives the formatter hands to the system library print exactly what
// snprintf prints for them.
TEST_F(BaseStringFormatterTest, PlainDirectivesPrintLikeTheSystemLibrary)
{
#define EXPECT_LIKE_SNPRINTF(format, ...) \
    EXPECT_EQ(formatted(format, __VA_ARGS__), systemPrint(format, __VA_ARGS__)) << "format " << format
    EXPECT_LIKE_SNPRINTF("%d|%i|%5d|%-5d|%05d|%+d|% d", 42, -42, 7, 7, -7, 3, 3);
    EXPECT_LIKE_SNPRINTF("%d %u %x %X %o %#x %#o", INT_MIN, UINT_MAX, 0xBEEFu, 0xBEEFu, 8u, 255u, 8u);
    EXPECT_LIKE_SNPRINTF("%.3d|%8.3d|%-+8.3d|", 5, -5, 5);
    EXPECT_LIKE_SNPRINTF("%hd %hu %hhd %hhx", 70000, 70000, 300, 0x1FF);
    EXPECT_LIKE_SNPRINTF("%lld %llu %llx %lli", LLONG_MIN, ULLONG_MAX, 0xFEDCBA9876543210ull, 1ll << 40);
    EXPECT_LIKE_SNPRINTF("%c%c%-3c|%3c", 'a', 'b', 'c', 'd');
    EXPECT_LIKE_SNPRINTF("%p %p %20p", static_cast<void*>(nullptr), static_cast<void*>(&pool),
                         reinterpret_cast<void*>(0x1234));
    EXPECT_LIKE_SNPRINTF("%f %e %g %E %G", 3.14159, 31415.9, 0.0001, 1e-300, 1e300);
    EXPECT_LIKE_SNPRINTF("%5.2f|%-10.3e|%+.0f|%#g|%010.4f", 3.14159, 2.5, 2.5, 1.0, -3.5);
    EXPECT_LIKE_SNPRINTF("%.15g %.16g %g %f", 0.1, 1.0 / 3.0, 1e100, -0.0);
    EXPECT_LIKE_SNPRINTF("%f %f %e", 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0);
    // The longest output a directive can make still fits the scratch buffer.
    EXPECT_LIKE_SNPRINTF("%.99f|%99.99f", -DBL_MAX, DBL_MAX);
    // Repeated flags change nothing.
    EXPECT_LIKE_SNPRINTF("%--------------------------8d|%+++++++++++++++++++++d", 5, 5);
#undef EXPECT_LIKE_SNPRINTF
}

// Integer arguments are 64 bits wide only when the length weights ("h" -1,
// "l" +1, "L" +2, "z" 0) sum above 1; otherwise 32 bits, whatever the host's
// long and size_t. Each case has an argument after the integer, which is only
// right when the argument list stayed in step.
TEST_F(BaseStringFormatterTest, IntegerWidthsFollowTheLengthWeights)
{
    const long long highBitsSet = static_cast<long long>(0xFEDCBA9876543210ull);
    struct Case {
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // 64 bits: "ll", "L", "lL", "lll".
        {formatted("%lld|%d", highBitsSet, 7), "-81985529216486896|7"},
        {formatted("%llx|%llu|%s", highBitsSet, highBitsSet, "x"), "fedcba9876543210|18364758544493064720|x"},
        {formatted("%Ld|%lLd|%lllx|%d", 1ll << 40, -(1ll << 40), 0x100000000ll, 8), "1099511627776|-1099511627776|100000000|8"},
        {formatted("%lld|%llu|%d", LLONG_MIN, ULLONG_MAX, 9), "-9223372036854775808|18446744073709551615|9"},
        // 32 bits: "l" alone.
        {formatted("%ld|%d", int32_t(-5), 6), "-5|6"},
        {formatted("%ld %lu %lx %li|%s", INT32_MIN, UINT32_MAX, 0xDEADBEEFu, int32_t(-1), "x"),
         "-2147483648 4294967295 deadbeef -1|x"},
        {formatted("%+08ld|%-6lu|%d", int32_t(-42), uint32_t(42), 1), "-0000042|42    |1"},
        // 32 bits: "z" weighs nothing, "l" and "h" cancel, "Lh" is still 1.
        {formatted("%zu|%zx|%5zd|%d", uint32_t(4096), uint32_t(255), int32_t(-3), 2), "4096|ff|   -3|2"},
        {formatted("%lhd|%Lhd|%d", int32_t(-70000), int32_t(-70000), 3), "-70000|-70000|3"},
        // 32 bits printed narrowed: "h" and "hh".
        {formatted("%hd|%hu|%hhd|%hhx|%d", 70000, -1, 300, 0x1FF, 4), "4464|65535|44|ff|4"},
        // "q" is no length modifier: it is an unknown conversion and takes no
        // argument.
        {formatted("%qd|%d", 5), "%qd|5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // "L" with a floating conversion still takes a double.
    EXPECT_EQ(formatted("%Lf %lf %d", 1.5, 2.5, 3), "1.500000 2.500000 3");
}

TEST_F(BaseStringFormatterTest, DirectiveGrammarLimits)
{
    struct Case {
        const char* format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"100%%", "100%"},
        {"%%d", "%d"},
        // A width of three digits is not supported: the third digit is the
        // conversion byte; no argument is taken, so %d then reads 7.
        {"%123d %d", "%123d 7"},
        {"%.123f %d", "%.123f 7"},
        // Conversions the formatter does not know take no argument.
        {"%F %a %n %k %d", "%F %a %n %k 7"},
        // A format that ends inside a directive ends the output there.
        {"abc%", "abc"},
        {"abc%-5", "abc"},
        {"abc%.2l", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.format, 7), c.expected) << "format " << c.format;
}

TEST_F(BaseStringFormatterTest, TextDirectives)
{
    std::string long120(120, 'x');
    BaseString* longString = baseString(long120.c_str());
    struct Case {
        std::string actual;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {formatted("%s and %S", "one", baseString("two")), "one and two"},
        {formatted("%-10s|", "ab"), "ab        |"},
        {formatted("%10s|", "ab"), "        ab|"},
        {formatted("%.1s|%5.3S|", "ab", baseString("abcdef")), "a|  abc|"},
        // Over 99 bytes without a precision: appended unpadded.
        {formatted("%-10s|", long120.c_str()), long120 + "|"},
        {formatted("%-10S|", longString), long120 + "|"},
        {formatted("%99s|", long120.c_str()), long120 + "|"},
        // With a precision the text goes through the scratch buffer, cut.
        {formatted("%.5s|%-8.2S|", long120.c_str(), longString), "xxxxx|xx      |"},
        // Up to 99 bytes the text is padded.
        {formatted("%-99s|", std::string(98, 'y').c_str()), std::string(98, 'y') + " |"},
        // Null arguments.
        {formatted("%s|%S|%@|%-8s|", static_cast<const char*>(nullptr), static_cast<BaseString*>(nullptr),
                   static_cast<BaseObject*>(nullptr), static_cast<const char*>(nullptr)),
         "(null)|(null)|(null)|(null)|"},
        // %@ writes the quoted property-list text.
        {formatted("%@ %@ %@", new (0) BaseNumber(1), baseString("ab"), baseString("a\"b")), "1 \"ab\" \"a\\\"b\""},
        {formatted("%-6@|", baseString("ab")), "\"ab\"  |"},
        // %t: a time value in decimal; flags, width and precision ignored.
        {formatted("%t|%-12t|%05.2t", static_cast<time_t>(86400), static_cast<time_t>(-5),
                   static_cast<time_t>(4102444800)),
         "86400|-5|4102444800"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);

    // %S keeps every byte of the string, an embedded zero included.
    BaseString* withZero = new (0) BaseString("a\0b", 3);
    EXPECT_EQ(formatted("[%S]", withZero), std::string("[a\0b]", 5));
}

TEST_F(BaseStringFormatterTest, PathComponents)
{
    EXPECT_EQ(formatted("%S/%S", baseString("dir"), baseString("file")), "dir/file");
    EXPECT_EQ(formatted("/base/%P", baseString("/file")), "/base/file");
    EXPECT_EQ(formatted("/base%P", baseString("file")), "/base/file");
    EXPECT_EQ(formatted("/base%P%P", baseString("a/"), baseString("/b")), "/base/a/b");
    EXPECT_EQ(formatted("%P", baseString("first")), "first");
    EXPECT_EQ(formatted("%-20.3P|", baseString("x")), "x|");  // flags, width and precision ignored
    EXPECT_EQ(formatted("/base%P|", static_cast<BaseString*>(nullptr)), "/base|");
}

TEST_F(BaseStringFormatterTest, AppendInitAndFactories)
{
    BaseString s("start:");
    s.appendFormat(" %d-%s", 1, "a");
    s.appendFormat(" %d", 2);
    EXPECT_EQ(textOf(&s), "start: 1-a 2");
    EXPECT_EQ(s.initWithFormat("%s=%d", "n", 3), &s);
    EXPECT_EQ(textOf(&s), "n=3");

    uint32_t before = pool.count();
    BaseString* made = BaseString::stringWithFormat("%05.1f", 2.25);
    EXPECT_EQ(pool.count(), before + 1);  // owned by the current pool
    EXPECT_EQ(made->retainCount(), 1);
    EXPECT_EQ(textOf(made), "002.2");

    // A format that is the receiver's own text, which appending moves.
    BaseString self("%d and more text to force the buffer to grow %d ");
    self.appendFormat(self.cString(), 1, 2);
    EXPECT_EQ(textOf(&self),
              "%d and more text to force the buffer to grow %d 1 and more text to force the buffer to grow 2 ");
    // A string appended to itself through %S.
    BaseString twice("ab");
    twice.appendFormat("%S", &twice);
    EXPECT_EQ(textOf(&twice), "abab");
}

TEST_F(BaseStringFormatterTest, DictionaryFromComponents)
{
    struct Case {
        const char* source;
        const char* pairSeparator;
        const char* keySeparator;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const std::vector<Case> cases = {
        {"a=1;b=2;c;d=4=5", ";", "=", {{"a", "1"}, {"b", "2"}}},
        {" a = 1", ";", "=", {{" a ", " 1"}}},
        {"a=1;a=2", ";", "=", {{"a", "2"}}},  // a later key replaces the earlier value
        {"k=;=v;;", ";", "=", {{"k", ""}, {"", "v"}}},
        {"name: value\r\nx: y", "\r\n", ": ", {{"name", "value"}, {"x", "y"}}},
        {"", ";", "=", {}},
        {"a=1", "", "=", {{"a", "1"}}},  // an empty pair separator: one pair
        {"a=1", ";", "", {}},            // an empty key separator: no pair has two parts
    };
    for (const Case& c : cases) {
        BaseTypedDictionary<BaseString>* d =
            baseString(c.source)->dictionaryFromComponents(c.pairSeparator, c.keySeparator);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isLockable());
        EXPECT_EQ(d->count(), c.entries.size()) << c.source;
        for (const auto& [key, value] : c.entries)
            EXPECT_EQ(textOf(d->objectForCStringKey(key.c_str())), value) << c.source << " key '" << key << "'";
    }
}

TEST_F(BaseStringFormatterTest, DictionaryFromComponentsBelongsToTheCallersPool)
{
    BaseTypedDictionary<BaseString>* d = nullptr;
    {
        BaseAutoreleasePool inner;
        uint32_t before = inner.count();
        d = baseString("a=1;b=2")->dictionaryFromComponents(";", "=");
        // The routine's temporaries went with its own pool: only the source
        // string and the result remain in the caller's.
        EXPECT_EQ(inner.count(), before + 2);
        BaseObject::retain(d);
    }
    EXPECT_EQ(d->retainCount(), 1);
    EXPECT_EQ(textOf(d->objectForCStringKey("b")), "2");
    BaseObject::release(d);
}

}  // namespace
