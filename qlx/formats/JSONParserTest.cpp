#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/formats/RefusalTestSupport.h"
#include "qlx/io/BaseBuffer.h"

namespace {

BaseObject* readJson(const std::string& text)
{
    BaseString string(text.data(), static_cast<int>(text.size()));
    return parseJson(&string);
}

class JSONParserTest : public ::testing::Test {
protected:
    BaseAutoreleasePool pool;
};

TEST_F(JSONParserTest, ValuesAndLeniencies)
{
    struct Case {
        const char* text;
        const char* value;  // compactText of the result
    } cases[] = {
        {"[1,2,]", "{1,2}"},  // one trailing comma directly before the mark
        {"[1,2, ]", "<null>"},
        {"{\"a\":1,}", "{a=1}"},
        {"{\"a\":1, }", "<null>"},
        {"{}", "{}"},
        {"[ ]", "{}"},
        {" \t\r\n[ 1 ]", "{1}"},
        {"{\"a\":1,\"a\":2}", "{a=2}"},  // a repeated key keeps the last value
        {"[1] and then words", "{1}"},    // text after the value is ignored
        {"nullx", "nil"},
        {"trueish", "true"},
        {"[true,false,null]", "{true,false,nil}"},
        {"007", "7"},
        {"+3", "3"},
        {"1e3", "1000"},
        {"0x10", "16"},
        {".5", "0.5"},
        {"1.", "1"},
        {"-2.5e-3", "-0.0025"},
        {"[inf,-infinity,nan]", "{inf,-inf,nan}"},
        {"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"a\\\"b\\\\c/d\\b\\012\\n\\r\\t\""},
        {"\"raw\nline\"", "\"raw\\nline\""},
        {"{\"k\":[{\"x\":[]},\"s\",-1]}", "{k={{x={}},\"s\",-1}}"},
        {"\v[1]", "<null>"},  // vertical tab is not white space
        {"-", "<null>"},
        {"", "<null>"},
        {"   ", "<null>"},
        {"{1:2}", "<null>"},  // keys are strings
        {"{\"a\" 1}", "<null>"},
        {"{\"a\":}", "<null>"},
        {"[1 2]", "<null>"},
        {"[1,,2]", "<null>"},
        {"[,]", "<null>"},
        {"[1,", "<null>"},  // a comma as the last byte
        {"tru", "<null>"},
        {"\"abc", "<null>"},
        {"\"a\\qb\"", "<null>"},  // unknown escape
        {"\"a\\", "<null>"},
        {"\"\\u12\"", "<null>"},  // fewer than four characters left
        {"\"\\U0001F60\"", "<null>"},
        {"[\"a\" \"b\"]", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compactText(readJson(c.text)), c.value) << c.text;
}

TEST_F(JSONParserTest, EveryNumberIsADouble)
{
    auto* array = static_cast<BaseArray*>(readJson("[1, -9007199254740993, 2.5]"));
    ASSERT_NE(array, nullptr);
    for (BaseObject* item : BaseArray::ConstIterator(array))
        EXPECT_EQ(static_cast<BaseNumber*>(item)->kind(), BaseNumber::kindDouble);
    EXPECT_EQ(static_cast<BaseNumber*>(array->objectAtIndex(1))->doubleValue(), -9007199254740992.0);
    auto* booleans = static_cast<BaseArray*>(readJson("[true]"));
    ASSERT_NE(booleans, nullptr);
    EXPECT_EQ(static_cast<BaseNumber*>(booleans->firstObject())->kind(), BaseNumber::kindBoolean);
    EXPECT_EQ(readJson("null"), BaseNull::null());
}

TEST_F(JSONParserTest, NumbersReadAsTheCLibraryReadsThem)
{
    // Every number, quick path or not, is the double strtod gives, and ends
    // where strtod stops (the rest must still read as the array's end).
    const char* numbers[] = {"0", "-0", "1", "-1", "007", "0.1", "-2.5e-3", "1e300", "1e400", "-1e400", "1e-400",
                             "4.9e-324", "2.2250738585072014e-308", "9007199254740993", "9223372036854775807",
                             "-9223372036854775808", "18446744073709551616", "123456789012345678901234567890",
                             "1.", "1.e5", "1e", "1e+", "2.5E+3", "0x10", "-0x1p3", "0X1A", "+3", ".5", "-.5",
                             "inf", "-infinity", "nan", "0.30000000000000004", "47.123456", "1_0",
                             // Around the limits of the short decimal path.
                             "9007199254740992", "9007199254740994", "1e22", "1e23", "1e-22", "1e-23",
                             "1234567890123456789", "12345678901234567890", "0.0000000000000000000001234",
                             "123.456e-20", "45.999999999999999", "-0.0", "1e+22", "8.5e-1", "1E5x"};
    for (const char* number : numbers) {
        char* stop = nullptr;
        double expected = strtod_l(number, &stop, baseCLocale());
        // Where strtod stops, the reader stops too: what follows then ends
        // the array or breaks it.
        EXPECT_EQ(readJson(std::string("[") + number + "]") != nullptr, *stop == '\0') << number;
        std::string text = "[" + std::string(number, static_cast<size_t>(stop - number)) + "]";
        auto* array = static_cast<BaseArray*>(readJson(text));
        ASSERT_NE(array, nullptr) << text;
        auto* value = static_cast<BaseNumber*>(array->firstObject());
        double read = value->doubleValue();
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(read)) << number;
        } else {
            EXPECT_EQ(read, expected) << number;
            EXPECT_EQ(std::signbit(read), std::signbit(expected)) << number;
        }
    }
}

TEST_F(JSONParserTest, EqualKeysAreOneString)
{
    auto* array = static_cast<BaseArray*>(readJson("[{\"ident\":1,\"a\\u0062\":2},{\"ident\":3,\"ab\":4}]"));
    ASSERT_NE(array, nullptr);
    auto* first = static_cast<BaseDictionary*>(array->objectAtIndex(0));
    auto* second = static_cast<BaseDictionary*>(array->objectAtIndex(1));
    auto keyOf = [](BaseDictionary* dictionary, const char* text) -> const BaseString* {
        for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
            if (it.key()->view() == text)
                return it.key();
        }
        return nullptr;
    };
    ASSERT_NE(keyOf(first, "ident"), nullptr);
    EXPECT_EQ(keyOf(first, "ident"), keyOf(second, "ident"));
    EXPECT_EQ(keyOf(first, "ab"), keyOf(second, "ab"));
    EXPECT_EQ(second->intForCStringKey("ab", 0), 4);
    // One reference per dictionary holding it: the parser's own, and those
    // it took ahead, were given back.
    EXPECT_EQ(keyOf(first, "ident")->retainCount(), 2);
    // A repeated key within one object, and an object left unfinished, give
    // back what they took too.
    auto* repeated = static_cast<BaseArray*>(readJson("[{\"k\":1,\"k\":2},{\"k\":3}, {\"k\":[{\"k\":]"));
    EXPECT_EQ(repeated, nullptr);
    auto* kept = static_cast<BaseArray*>(readJson("[{\"k\":1,\"k\":2},{\"k\":3}]"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(keyOf(static_cast<BaseDictionary*>(kept->objectAtIndex(0)), "k")->retainCount(), 2);
    EXPECT_EQ(keyOf(first, "ident")->retainCount(), 2);  // held by the two dictionaries only
}

// Keys are looked up first as the key that followed the previous one last
// time: objects whose keys come in changing orders and subsets, with keys
// that differ only late or only in length, and enough of them that the key
// table grows twice during the reading, still get exactly their own pairs.
TEST_F(JSONParserTest, KeysInChangingOrdersReadRight)
{
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        std::string name = i % 3 == 0 ? "waypoint_" : i % 3 == 1 ? "w" : "frequency_channel_";
        name += std::to_string(i / 3);
        names.push_back(name);
    }
    names.push_back("waypoint_");  // a prefix of others
    std::mt19937 random(7);
    std::vector<std::vector<std::string>> objects;
    std::string text = "[";
    for (int o = 0; o < 200; ++o) {
        std::vector<std::string> keys = names;
        std::shuffle(keys.begin(), keys.end(), random);
        // Early objects repeat one order, later ones change it.
        if (o < 50)
            keys = names;
        keys.resize(1 + random() % 30);
        objects.push_back(keys);
        text += o ? ",{" : "{";
        for (size_t k = 0; k < keys.size(); ++k)
            text += (k ? ",\"" : "\"") + keys[k] + "\":\"" + keys[k] + "\"";
        text += "}";
    }
    text += "]";
    auto* array = static_cast<BaseArray*>(readJson(text));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), objects.size());
    std::map<std::string, const BaseString*> shared;
    for (size_t o = 0; o < objects.size(); ++o) {
        auto* dictionary = static_cast<BaseDictionary*>(array->objectAtIndex(static_cast<uint32_t>(o)));
        ASSERT_EQ(dictionary->count(), objects[o].size()) << o;
        for (BaseDictionary::ConstIterator it(dictionary); it; it.next()) {
            std::string key(it.key()->view());
            EXPECT_EQ(static_cast<const BaseString*>(it.value())->view(), key) << o;
            EXPECT_NE(std::find(objects[o].begin(), objects[o].end(), key), objects[o].end()) << o << " " << key;
            auto [place, added] = shared.emplace(key, it.key());
            EXPECT_EQ(place->second, it.key()) << key;  // one string per key text
        }
    }
    EXPECT_EQ(shared.size(), names.size());
}

TEST_F(JSONParserTest, WrittenValuesReadBackToTheSameText)
{
    // Doubles are written with 15 digits, so some read back as a neighbour;
    // the text written from that neighbour is the same. Everything else
    // reads back as an equal value.
    struct Case {
        std::string text;
        bool exact;
    } cases[] = {
        {"[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001F\\u007F\"]", true},
        {"[\"Z\\u00fcrich \\u20ac \\U0001F6EB\", \"raw \xC3\xA9\xF0\x9F\x98\x80\"]", true},
        {"[1e300, -1e300, 1e-300, -0, 0.1, 123456789012345, 1e400, -1e400]", true},
        {"[0.30000000000000004, 9007199254740992, 9007199254740993, 9223372036854775807, -9223372036854775808, 4.9e-324]", false},
        {"[[], {}, [[]], {\"\": {}}, [{}, []]]", true},
        {"{\"k\\u0000ey\": \"a\\u0000b\", \"key\": 1, \"\": \"\"}", true},
        {"{\"a\": {\"b\": {\"c\": [1, 2, {\"d\": \"a string long enough to need a line of its own\"}]}}}", true},
        {nested("[", "1", "]", 512), true},
        {nested("{\"a\":", "[]", "}", 511), true},
    };
    for (const Case& c : cases) {
        BaseAutoreleasePool iteration;
        BaseObject* value = readJson(c.text);
        ASSERT_NE(value, nullptr) << c.text;
        // Sorted keys: unsorted output lists a dictionary's keys in the order
        // of its table, which depends on the table's history.
        for (uint32_t word : {BaseFormatJSON | BaseFormatSortedKeys,
                              BaseFormatJSON | BaseFormatCompact | BaseFormatSortedKeys}) {
            BaseString* written = value->toString(word);
            BaseObject* again = parseJson(written);
            ASSERT_NE(again, nullptr) << written->view();
            EXPECT_EQ(again->toString(word)->view(), written->view()) << c.text;
            if (c.exact) {
                EXPECT_TRUE(BaseObject::areEqual(again, value)) << written->view();
            }
        }
    }
}

TEST_F(JSONParserTest, StringEscapesGiveUTF8Bytes)
{
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u20AC\"", "\xE2\x82\xAC"},
        {"\"\\U0001F600\"", "\xF0\x9F\x98\x80"},
        // Each \u is encoded on its own, halves of a surrogate pair included.
        {"\"\\ud83d\\ude00\"", "\xED\xA0\xBD\xED\xB8\x80"},
        // Reading stops at the first non-hexadecimal character, but four
        // characters are always taken.
        {"\"\\u12G4x\"", "\x12x"},
        {"\"\\u0000\"", std::string(1, '\0')},
        {"\"\x01\x1F\xFF\"", "\x01\x1F\xFF"},  // raw bytes are kept as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytesOf(readJson(c.text)), c.bytes) << c.text;
}

TEST_F(JSONParserTest, NestingIsLimitedTo512Levels)
{
    EXPECT_NE(readJson(nested("[", "1", "]", 512)), nullptr);
    EXPECT_EQ(readJson(nested("[", "1", "]", 513)), nullptr);
    EXPECT_NE(readJson(nested("{\"a\":", "1", "}", 512)), nullptr);
    EXPECT_EQ(readJson(nested("{\"a\":", "1", "}", 513)), nullptr);
    // An empty container is a level too.
    EXPECT_NE(readJson(nested("[{\"a\":", "[[]]", "}]", 255)), nullptr);
    EXPECT_EQ(readJson(nested("[{\"a\":", "[[{}]]", "}]", 255)), nullptr);
    // Far beyond the limit the reader stops early instead of exhausting the stack.
    EXPECT_EQ(readJson(nested("[", "", "", 1000000)), nullptr);
    EXPECT_EQ(readJson(nested("{\"a\":", "", "", 300000)), nullptr);
}

// Where the reader gave up and what it expected there; the column counts
// bytes.
TEST_F(JSONParserTest, ARefusalTellsWhereAndWhatWasExpected)
{
    const std::vector<RefusalCase> cases = {
        {"", 1, 1, "expected a value"},
        {" \n\t", 2, 2, "expected a value"},
        {"[1,2", 1, 5, "expected ',' or ']'"},
        {"[1 2]", 1, 4, "expected ',' or ']'"},
        {"{\"a\":1 \"b\":2}", 1, 8, "expected ',' or '}'"},
        {"{\"a\" 1}", 1, 6, "expected ':'"},
        {"{\"a\":1,\n  \"b\":2,\n  \"c\" 3}", 3, 7, "expected ':'"},
        {"{\"a\":}", 1, 6, "expected a value"},
        {"{1:2}", 1, 2, "expected a string"},
        {"{\"a\":1, 5}", 1, 9, "expected a string"},
        {"[1,", 1, 4, "expected a value"},  // a comma at the very end
        {"[1,\n", 2, 1, "expected a value"},
        {"[1, ]", 1, 5, "expected a value"},  // the trailing comma only directly before the mark
        {"[nul]", 1, 2, "expected a value"},
        {"[1,\r\n x]", 2, 2, "expected a value"},
        {"[\t\tx]", 1, 4, "expected a value"},
        {"[\"\xC3\xA9\" x]", 1, 7, "expected ',' or ']'"},  // two bytes, two columns
        {"[\"abc", 1, 2, "unterminated string"},
        {"{\"a\":\n\"b\\\"", 2, 1, "unterminated string"},
        {"[\"a\\qb\"]", 1, 4, "after the backslash"},
        {"\"\\u12\"", 1, 2, "expected 4 hexadecimal digits after \\u"},
        {"\"\\U0001F6\"", 1, 2, "expected 8 hexadecimal digits after \\U"},
        {"\"\\U0001F60\"", 1, 1, "unterminated string"},  // the eight digits take the quote
        {nested("[", "1", "]", 513), 1, 513, "nesting deeper than 512 levels"},
        {"{\"a\":" + nested("[", "1", "]", 512), 1, 517, "nesting deeper than 512 levels"},
    };
    expectRefusals(cases, parseJson, parseJsonBuffer);
}

TEST_F(JSONParserTest, AValueLeavesTheErrorAlone)
{
    BaseString text("[nan, 1]");  // a literal tried and given up before the number
    ParseError error{.line = 7, .column = 9, .message = "untouched"};
    EXPECT_EQ(compactText(parseJson(&text, &error)), "{nan,1}");
    EXPECT_EQ(error.line, 7u);
    EXPECT_EQ(error.column, 9u);
    EXPECT_EQ(error.message, "untouched");
}

TEST_F(JSONParserTest, EveryTruncationOfADocumentIsRefused)
{
    const std::string document =
        "{\"name\": \"Z\\u00fcrich \\\"Kloten\\\"\", \"elevation\": 1416.5, \"runways\": [{\"id\": \"16/34\", "
        "\"length\": 3700, \"lit\": true}, {\"id\": \"10/28\", \"closed\": null, \"surface\": \"\\U0001F6EB\"}], "
        "\"codes\": [\"LSZH\", \"ZRH\", -0.5e2], \"notes\": {}}";
    ASSERT_NE(readJson(document), nullptr);
    for (std::size_t length = 0; length < document.size(); ++length) {
        const std::string truncated = document.substr(0, length);
        BaseString text(truncated.data(), static_cast<int>(truncated.size()));
        ParseError error;
        EXPECT_EQ(parseJson(&text, &error), nullptr) << truncated;
        EXPECT_EQ(misplacedFailure(truncated, error), "") << truncated;
    }
}

TEST_F(JSONParserTest, MutatedTextsReadAsNothingOrAsAStableValue)
{
    // Whatever a damaged text reads as, writing that value (with sorted keys,
    // as dictionaries order their entries by insertion) and reading the text
    // back gives the same text again.
    const std::string document =
        "{\"a\": [1, 2.5, \"x\\ty\", {\"b\": [true, false, null]}], \"c\": \"\\u00e9\\\"\", \"d\": [[], {}]}";
    MutationSource source(20240611);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        BaseAutoreleasePool iteration;
        std::string text = mutated(document, source, 1 + static_cast<int>(source.next(4)));
        BaseString string(text.data(), static_cast<int>(text.size()));
        ParseError error;
        BaseObject* value = parseJson(&string, &error);
        if (!value) {
            EXPECT_EQ(misplacedFailure(text, error), "") << text;
            continue;
        }
        ++accepted;
        BaseString* written = value->toString(BaseFormatJSON | BaseFormatSortedKeys);
        BaseObject* again = parseJson(written);
        ASSERT_NE(again, nullptr) << text;
        EXPECT_EQ(std::string(again->toString(BaseFormatJSON | BaseFormatSortedKeys)->view()),
                  std::string(written->view()))
            << text;
    }
    EXPECT_GT(accepted, 0);
}

TEST_F(JSONParserTest, ReadsWhatPythonWrites)
{
    // ensure_ascii writes every non-ASCII character as \u escapes (the value
    // holds no character beyond the first plane: those become surrogate
    // pairs, which this reader keeps as two separate sequences).
    if (pythonInterpreter().empty())
        GTEST_SKIP() << "python3 is not installed: no texts written by an outside writer";
    ToolRun texts = runPython(R"(import json, sys
value = {"name": "Pelindor \"VFR\" \\ path/x & <tag> 'q'", "utf8": "Z\u00fcrich \u20ac",
         "lines": "line one\nline two\r\nend\ttab\b\f\u0001\u001f", "int": 42, "negative": -5,
         "big": 1099511627776, "double": 2.5, "tenth": 0.1, "huge": 1e300, "tiny": -3.25e-300,
         "yes": True, "no": False, "nothing": None, "empty": [], "emptyObject": {},
         "list": [1, "two", [3, {"deep": [None]}]], "key with space": {"": "empty key"}}
texts = [json.dumps(value), json.dumps(value, indent=2, ensure_ascii=False, sort_keys=True),
         json.dumps(value, separators=(",", ":"))]
sys.stdout.buffer.write("\n=====\n".join(texts).encode("utf-8"))
)");
    ASSERT_EQ(texts.status, 0) << texts.output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = texts.output.find("\n=====\n", start)) != std::string::npos; start = end + 7)
        lines.push_back(texts.output.substr(start, end - start));
    lines.push_back(texts.output.substr(start));
    ASSERT_EQ(lines.size(), 3u) << texts.output;

    BaseObject* first = readJson(lines[0]);
    ASSERT_NE(first, nullptr) << lines[0];
    for (const std::string& line : lines) {
        BaseObject* value = readJson(line);
        ASSERT_NE(value, nullptr) << line;
        EXPECT_TRUE(BaseObject::areEqual(value, first)) << line;
    }
    auto* dictionary = static_cast<BaseDictionary*>(first);
    EXPECT_EQ(bytesOf(dictionary->objectForCStringKey("utf8")), "Z\xC3\xBCrich \xE2\x82\xAC");
    EXPECT_EQ(bytesOf(dictionary->objectForCStringKey("lines")), "line one\nline two\r\nend\ttab\b\f\x01\x1F");
    EXPECT_EQ(dictionary->objectForCStringKey("nothing"), BaseNull::null());
    EXPECT_EQ(dictionary->doubleForCStringKey("tiny", 0), -3.25e-300);

    // Written back as JSON, Python reads the same value.
    ToolRun run = readBackWithPython({std::string(first->toString(BaseFormatJSON)->view())}, "json", lines[0]);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(JSONParserTest, ABufferIsReadFromItsBytes)
{
    BaseBuffer buffer("[1,\"a\\u0000b\"]", 14);
    BaseObject* value = parseJsonBuffer(&buffer);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(bytesOf(static_cast<BaseArray*>(value)->lastObject()), std::string("a\0b", 3));
    EXPECT_EQ(parseJsonBuffer(nullptr), nullptr);
    EXPECT_EQ(parseJson(nullptr), nullptr);

    // A NUL byte ends nothing early: the bytes after it are read too.
    BaseBuffer withNul("[\"a\0b\"]", 7);
    EXPECT_EQ(bytesOf(static_cast<BaseArray*>(parseJsonBuffer(&withNul))->firstObject()), std::string("a\0b", 3));
}

TEST(JSONParserOwnershipTest, TheResultBelongsToTheCallersPool)
{
    BaseAutoreleasePool outer;
    BaseObject* value;
    {
        BaseAutoreleasePool pool;
        value = BaseObject::retain(readJson("{\"a\":[1,2]}"));
        EXPECT_EQ(value->retainCount(), 2);
        EXPECT_EQ(pool.count(), 1u);  // only the root passed through the pool
        auto* items = static_cast<BaseArray*>(static_cast<BaseDictionary*>(value)->objectForCStringKey("a"));
        EXPECT_EQ(items->retainCount(), 1);
        EXPECT_EQ(items->objectAtIndex(1)->retainCount(), 1);
        EXPECT_EQ(items->capacity(), 2u);  // made at its size
    }
    EXPECT_EQ(value->retainCount(), 1);
    BaseObject::release(value);
}

}  // namespace
