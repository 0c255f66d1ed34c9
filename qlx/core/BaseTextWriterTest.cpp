#include "qlx/core/BaseTextWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {

std::string text(const BaseObject* object, uint32_t formatWord)
{
    return std::string(object->toString(formatWord)->view());
}

// The layout rule built the plain way, one string per item and a re-indent
// per level, to hold the writer's in-place layout against.
std::string layoutByHand(const std::vector<std::string>& items, const std::string& open, const std::string& close,
                         const std::string& separator, uint32_t formatWord)
{
    std::string result = open;
    if (formatWord & BaseFormatCompact) {
        for (size_t i = 0; i < items.size(); ++i)
            result += (i ? separator : "") + items[i];
        return result + close;
    }
    size_t width = 0;
    bool severalLines = false;
    for (const std::string& item : items) {
        width += separator.size() + 1 + item.size();
        severalLines = severalLines || item.find('\n') != std::string::npos;
    }
    if (!severalLines && width <= 60) {
        result += " ";
        for (size_t i = 0; i < items.size(); ++i)
            result += (i ? separator + " " : "") + items[i];
        return result + " " + close;
    }
    result += "\n  ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            result += separator + "\n  ";
        for (char c : items[i])
            result += c == '\n' ? std::string("\n  ") : std::string(1, c);
    }
    return result + "\n" + close;
}

std::string describedByHand(const BaseObject* object, uint32_t formatWord)
{
    uint32_t format = formatWord & BaseFormatMask;
    if (BaseObject::hasClassName(object, "BaseArray")) {
        static const char* const marks[5][3] = {
            {"ARRAY (", ")", ","}, {"[", "]", ","}, {"{", "}", ","}, {"<array>", "</array>", ""}, {"", "", ","}};
        std::vector<std::string> items;
        for (BaseObject* item : BaseArray::ConstIterator(static_cast<const BaseArray*>(object)))
            items.push_back(describedByHand(item, formatWord));
        return layoutByHand(items, marks[format][0], marks[format][1], marks[format][2], formatWord);
    }
    if (BaseObject::hasClassName(object, "BaseDictionary")) {
        static const char* const marks[5][4] = {{"DICTIONARY (", ")", ",", "->"},
                                                {"{", "}", ",", ":"},
                                                {"{", "}", ",", "="},
                                                {"<dict>", "</dict>", "", ""},
                                                {"{", "}", ",", ":"}};
        std::vector<std::string> items;
        for (BaseDictionary::ConstIterator it(static_cast<const BaseDictionary*>(object)); it; it.next()) {
            std::string key(it.key()->keyDescription(formatWord)->view());
            std::string between = formatWord & BaseFormatCompact ? marks[format][3]
                                                                   : std::string(" ") + marks[format][3] + " ";
            items.push_back(key + between + describedByHand(it.value(), formatWord));
        }
        if (formatWord & BaseFormatSortedKeys)
            std::stable_sort(items.begin(), items.end());
        return layoutByHand(items, marks[format][0], marks[format][1], marks[format][2], formatWord);
    }
    return text(object, formatWord);
}

// Random trees whose item texts fall on both sides of the one-line width,
// with line breaks inside strings (kept in the debug and raw formats) and
// empty containers.
class TreeMaker {
public:
    explicit TreeMaker(uint32_t seed) : random_(seed) {}

    BaseRef<BaseObject> make(int depth)
    {
        int kind = static_cast<int>(random_() % (depth > 0 ? 7 : 4));
        switch (kind) {
        case 0: return adoptRef<BaseObject>(new BaseNumber(static_cast<double>(random_() % 100000) / 8));
        case 1: return adoptRef<BaseObject>(new BaseString(word().c_str()));
        case 2: return adoptRef<BaseObject>(new BaseNumber(static_cast<long long>(random_() % 1000)));
        case 3: return retainRef<BaseObject>(BaseNull::null());
        case 4:
        case 5: {
            auto array = adoptRef<BaseObject>(new BaseArray());
            for (uint32_t n = random_() % 6; n > 0; --n)
                static_cast<BaseArray*>(array.get())->addObject(make(depth - 1).get());
            return array;
        }
        default: {
            auto dictionary = adoptRef<BaseObject>(new BaseDictionary());
            for (uint32_t n = random_() % 6; n > 0; --n) {
                auto key = adoptRef(new BaseString(word().c_str()));
                static_cast<BaseDictionary*>(dictionary.get())->setObjectForKey(make(depth - 1).get(), key.get());
            }
            return dictionary;
        }
        }
    }

private:
    std::string word()
    {
        static const char* const pieces[] = {"a", "b c", "line\nbreak", "a1", "x;y", "", "twenty-two characters.", "\""};
        std::string result;
        for (uint32_t n = random_() % 4; n > 0; --n)
            result += pieces[random_() % 8];
        return result;
    }

    std::mt19937 random_;
};

TEST(BaseTextWriter, LayoutMatchesTheRuleBuiltByHand)
{
    BaseAutoreleasePool pool;
    const uint32_t words[] = {BaseFormatDebug,
                              BaseFormatJSON,
                              BaseFormatQuotedPropertyList,
                              BaseFormatXMLPropertyList,
                              BaseFormatRaw,
                              BaseFormatJSON | BaseFormatCompact,
                              BaseFormatJSON | BaseFormatSortedKeys,
                              BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys,
                              BaseFormatRaw | BaseFormatSortedKeys,
                              BaseFormatXMLPropertyList | BaseFormatCompact | BaseFormatSortedKeys,
                              BaseFormatDebug | BaseFormatCompact};
    TreeMaker maker(7);
    for (int tree = 0; tree < 300; ++tree) {
        BaseAutoreleasePool treePool;
        BaseRef<BaseObject> value = maker.make(4);
        for (uint32_t word : words)
            ASSERT_EQ(text(value.get(), word), describedByHand(value.get(), word)) << "tree " << tree << " word " << word;
    }
}

// A small ticketing catalogue: name tables keyed by numeric ids, events, and
// performances of prices and seat areas; integers, nulls, empty containers
// and accented texts, the shape of large documents written compact.
BaseRef<BaseObject> catalogue()
{
    auto number = [](long long value) { return adoptRef<BaseObject>(new BaseNumber(value)); };
    auto string = [](const char* value) { return adoptRef<BaseObject>(new BaseString(value)); };
    auto put = [](BaseDictionary* dictionary, const char* key, const auto& value) {
        dictionary->setObjectForCStringKey(value.get(), key);
    };
    auto root = adoptRef(new BaseDictionary());
    auto areaNames = adoptRef(new BaseDictionary());
    for (int i = 0; i < 5; ++i)
        put(areaNames.get(), std::to_string(205705993 + i * 14).c_str(), string("Arri\xc3\xa8re-sc\xc3\xa8ne \"central\""));
    root->setObjectForCStringKey(areaNames.get(), "areaNames");
    root->setObjectForCStringKey(BaseDictionary::emptyDictionary(), "blockNames");
    auto performances = adoptRef(new BaseArray());
    for (int p = 0; p < 4; ++p) {
        auto performance = adoptRef(new BaseDictionary());
        put(performance.get(), "eventId", number(138586341 + p * 7));
        put(performance.get(), "id", number(339887544 + p * 3));
        put(performance.get(), "logo", p % 2 ? string("/images/UE0AAAAACEKo6QAAAAZDSVRN")
                                              : retainRef<BaseObject>(BaseNull::null()));
        put(performance.get(), "start", number(1372701600000LL + p * 86400000LL));
        put(performance.get(), "ratio", adoptRef<BaseObject>(new BaseNumber(0.25 + p / 3.0)));
        put(performance.get(), "onSale", adoptRef<BaseObject>(new BaseNumber(p != 2)));
        auto prices = adoptRef(new BaseArray());
        for (int c = 0; c < 1 + p; ++c) {
            auto price = adoptRef(new BaseDictionary());
            put(price.get(), "amount", number(90250 - c * 9500));
            put(price.get(), "seatCategoryId", number(338937235 + c * 14));
            auto areas = adoptRef(new BaseArray());
            for (int a = 0; a < c; ++a)
                areas->addObject(number(205705993 + a * 14).get());
            put(price.get(), "areas", areas);
            put(price.get(), "blockIds", adoptRef<BaseObject>(new BaseArray()));
            prices->addObject(price.get());
        }
        put(performance.get(), "prices", prices);
        performances->addObject(performance.get());
    }
    root->setObjectForCStringKey(performances.get(), "performances");
    return retainRef<BaseObject>(root.get());
}

// Every byte in a text of its own, keys that need escapes, numbers at their
// limits.
BaseRef<BaseObject> escapesAndNumbers()
{
    auto root = adoptRef(new BaseDictionary());
    auto bytes = adoptRef(new BaseArray());
    for (int c = 1; c < 256; ++c) {
        char text[2] = {static_cast<char>(c), 0};
        bytes->addObject(BaseString::stringWithCString(text));
    }
    root->setObjectForCStringKey(bytes.get(), "bytes");
    root->setObjectForCStringKey(BaseString::stringWithCString("a\"b\\c\td"), "key \"quoted\"\n");
    auto numbers = adoptRef(new BaseArray());
    for (double value : {0.1, -0.0, 1e300, 1e-7, 47.123456, std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        numbers->addObject(adoptRef(new BaseNumber(value)).get());
    for (long long value : {0LL, -5LL, std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()})
        numbers->addObject(adoptRef(new BaseNumber(value)).get());
    numbers->addObject(adoptRef(new BaseNumber(false)).get());
    root->setObjectForCStringKey(numbers.get(), "numbers");
    return retainRef<BaseObject>(root.get());
}

// The texts the writer gave for these documents before it learnt to grow its
// output in place, one record each: "== <document> <format word> <length>",
// a line break, the text, a line break.
std::map<std::string, std::string> expectedTexts()
{
    // The tests run in their area's folder (qlx/), as every test does.
    std::ifstream file("core/testdata/text-writer-texts.txt", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> texts;
    size_t at = 0;
    while (at < all.size()) {
        size_t lineEnd = all.find('\n', at);
        char name[64];
        unsigned word = 0;
        size_t length = 0;
        if (lineEnd == std::string::npos ||
            std::sscanf(all.substr(at, lineEnd - at).c_str(), "== %63s %x %zu", name, &word, &length) != 3)
            break;
        texts[std::string(name) + " " + std::to_string(word)] = all.substr(lineEnd + 1, length);
        at = lineEnd + 1 + length + 1;
    }
    return texts;
}

TEST(BaseTextWriter, TextsAreTheSameBytesAsBefore)
{
    BaseAutoreleasePool pool;
    std::vector<std::pair<std::string, BaseRef<BaseObject>>> documents = {{"catalogue", catalogue()},
                                                                          {"escapes", escapesAndNumbers()}};
    TreeMaker maker(3);
    for (int tree = 0; tree < 12; ++tree)
        documents.emplace_back("tree" + std::to_string(tree), maker.make(4));
    const uint32_t words[] = {BaseFormatDebug,
                              BaseFormatJSON,
                              BaseFormatQuotedPropertyList,
                              BaseFormatXMLPropertyList,
                              BaseFormatRaw,
                              BaseFormatJSON | BaseFormatCompact,
                              BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys,
                              BaseFormatQuotedPropertyList | BaseFormatSortedKeys,
                              BaseFormatDebug | BaseFormatHeaderClassName | BaseFormatHeaderCount};
    std::map<std::string, std::string> expected = expectedTexts();
    for (const auto& [name, document] : documents) {
        for (uint32_t word : words) {
            std::string key = name + " " + std::to_string(word);
            ASSERT_EQ(expected.count(key), 1u) << key;
            EXPECT_EQ(text(document.get(), word), expected[key]) << key;
        }
    }
}

TEST(BaseTextWriter, NestedLevelsIndentByTwoMoreSpaces)
{
    BaseAutoreleasePool pool;
    auto inner = adoptRef(new BaseArray());
    for (int i = 0; i < 12; ++i)
        inner->addObject(BaseString::stringWithCString("ten bytes!"));
    auto outer = adoptRef(new BaseArray());
    outer->addObject(BaseString::stringWithCString("a"));
    outer->addObject(inner.get());
    auto empty = adoptRef(new BaseArray());
    outer->addObject(empty.get());
    std::string expected = "[\n  \"a\",\n  [\n";
    for (int i = 0; i < 12; ++i)
        expected += std::string("    \"ten bytes!\"") + (i < 11 ? ",\n" : "\n");
    expected += "  ],\n  [  ]\n]";
    EXPECT_EQ(text(outer.get(), BaseFormatJSON), expected);
}

TEST(BaseTextWriter, ItemsWithoutTheirOwnWriterKeepTheirTextAndIndentation)
{
    BaseAutoreleasePool pool;
    auto array = adoptRef(new BaseArray());
    auto date = adoptRef(new BaseDate(0.0));
    array->addObject(date.get());
    array->addObject(BaseString::stringWithCString("multi\nline"));
    EXPECT_EQ(text(array.get(), BaseFormatDebug), "ARRAY (\n  Thu, 01 Jan 1970 00:00:00 GMT,\n  \"multi\n  line\"\n)");
    EXPECT_EQ(text(array.get(), BaseFormatJSON), "[ 0, \"multi\\nline\" ]");
}

TEST(BaseTextWriter, HeadersOfNestedValuesAreIndentedWithThem)
{
    BaseAutoreleasePool pool;
    auto array = adoptRef(new BaseArray());
    array->addObject(BaseString::stringWithCString("s"));
    EXPECT_EQ(text(array.get(), BaseFormatJSON | BaseFormatHeaderClassName),
              "// BaseArray \n[\n  // BaseString \n  \"s\"\n]");
}

// printf's "%.15g" in the "C" locale, which the double texts must equal.
std::string printed(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

TEST(BaseTextWriter, DoublesAreWrittenAsPrintfWritesThem)
{
    BaseAutoreleasePool pool;
    std::vector<double> values = {0.1,
                                  1e300,
                                  -0.0,
                                  0.0,
                                  1e-5,
                                  1e-4,
                                  0.00012345,
                                  123456789012345.0,
                                  1234567890123456.0,
                                  1e14,
                                  1e15,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  -9223372036854775808.0,
                                  9223372036854775807.0,
                                  DBL_MIN,
                                  DBL_MIN / 3,
                                  std::numeric_limits<double>::denorm_min(),
                                  DBL_MAX,
                                  -1.5,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  100,
                                  1e21,
                                  47.123456,
                                  999999999999999.5,
                                  0.000099999999999999995};
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        // Values as a navigation database holds them: few decimals.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000000) - 1000000000) /
                         std::pow(10.0, static_cast<double>(random() % 12)));
    }
    const char* oldLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::string savedLocale = oldLocale ? oldLocale : "C";
    std::setlocale(LC_NUMERIC, "C");
    for (double value : values) {
        BaseNumber number(value);
        ASSERT_EQ(text(&number, BaseFormatJSON), printed(value)) << std::hexfloat << value;
    }
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
}

TEST(BaseTextWriter, IntegerLimitsAndSpecialDoubles)
{
    BaseAutoreleasePool pool;
    struct Case {
        BaseRef<BaseNumber> number;
        const char* json;
    } cases[] = {
        {adoptRef(new BaseNumber(std::numeric_limits<long long>::max())), "9223372036854775807"},
        {adoptRef(new BaseNumber(std::numeric_limits<long long>::min())), "-9223372036854775808"},
        {adoptRef(new BaseNumber(-5)), "-5"},
        {adoptRef(new BaseNumber(std::numeric_limits<double>::infinity())), "9e9999"},
        {adoptRef(new BaseNumber(-std::numeric_limits<double>::infinity())), "-9e9999"},
        {adoptRef(new BaseNumber(std::numeric_limits<double>::quiet_NaN())), "null"},
        {adoptRef(new BaseNumber(true)), "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.number.get(), BaseFormatJSON), c.json);
}

}  // namespace
