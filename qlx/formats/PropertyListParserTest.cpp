/*
 * Checks the property-list reader from outside, through parsePropertyList and
 * parsePropertyListBuffer. Several tests wrap one element in a document with plist(), read it with
 * readPlist() and compare the result as compact text or as raw bytes, a refusal showing as null.
 * Others look at the ParseError, cut or damage a document and check both outcomes, or set the
 * reader against property lists written by Python. The values belong to the fixture's pool, or to
 * an inner pool in the mutation loop, and may be used only while that pool lives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/formats/PropertyListParser.h"
#include "qlx/formats/RefusalTestSupport.h"
#include "qlx/io/BaseBuffer.h"

namespace {

// Passes no ParseError, for tests that look only at the value. A pool must exist before the call,
// since it owns the result; a refused document gives null.
BaseObject* readPlist(const std::string& text)
{
    BaseString string(text.data(), static_cast<int>(text.size()));
    return parsePropertyList(&string);
}

// A document around the text of one value.
std::string plist(const std::string& value)
{
    return propertyListDocument(value);
}

class PropertyListParserTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the pool outlives every pointer used in
    // the test body and lets the values go before the next test starts.
    BaseAutoreleasePool pool;
};

TEST_F(PropertyListParserTest, DocumentsAndValues)
{
    // Arrays and dictionaries both print in braces, so "{}" stands for an empty one of either
    // kind. A repeated key keeps the later value: a is set to true, then to false, and one entry
    // is left. The number rows follow TextParser::readNumber: "0x10" is passed on to strtod, which
    // gives 16, while "1 " stops at the space, where no closing tag begins, so the document is
    // refused.
    struct Case {
        std::string text;
        const char* value;  // compactText of the result
    } cases[] = {
        {plist("<dict><key>a</key><integer>1</integer><key>b</key><real>2.5</real></dict>"), "{a=1,b=2.5}"},
        {plist("<dict>\n\t<key>a</key>\n\t<true/>\n\t<key>a</key>\n\t<false/>\n</dict>"), "{a=false}"},
        {plist("<array><true/><false /><true\n/></array>"), "{true,false,true}"},
        {plist("<dict/>"), "{}"},
        {plist("<dict />"), "{}"},
        {plist("<array/>"), "{}"},
        {plist("<string/>"), "\"\""},
        {plist("<string></string>"), "\"\""},
        {plist("<array><string>a</string><array><array/></array></array>"), "{\"a\",{{}}}"},
        {plist("<integer>7</integer>"), "7"},
        {plist("<integer> -12</integer>"), "-12"},  // the conversion skips white space before the number
        {plist("<integer>3</real>"), "3"},          // either closing tag ends either element
        {plist("<real>1e3</integer>"), "1000"},
        {plist("<integer>0x10</integer>"), "16"},
        {"<?xml version=\"1.0\"?><plist><string>x</string></plist>", "\"x\""},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<string>x</string>",
         "\"x\""},  // whatever follows the root value is ignored
        {"<?xml?><other/><plist><integer>1</integer></plist>", "1"},
        // Refused.
        {"<plist><string>x</string></plist>", "<null>"},  // no "<?xml" first
        {" <?xml version=\"1.0\"?><plist><string>x</string></plist>", "<null>"},
        {"<?xml version=\"1.0\"?><string>x</string>", "<null>"},  // no plist tag
        {"<?xml version=\"1.0\"?> text <plist><string>x</string></plist>", "<null>"},
        {plist("<integer>1 </integer>"), "<null>"},  // white space before the closing tag
        {plist("<integer>x</integer>"), "<null>"},
        {plist("<integer></integer>"), "<null>"},
        {plist("<date>2013-01-17T00:00:33Z</date>"), "<null>"},
        {plist("<array><string>a</string><date>2013-01-17T00:00:33Z</date></array>"), "<null>"},
        {plist("<dict><key>d</key><date>2013-01-17T00:00:33Z</date></dict>"), "<null>"},
        {plist("<dict><string>a</string><string>b</string></dict>"), "<null>"},  // not a key
        {plist("<dict><key>a</key></dict>"), "<null>"},                          // no value
        {plist("<array><!-- c --><true/></array>"), "<null>"},                   // comments
        {plist("<BaseNull/>"), "<null>"},
        {plist("<True/>"), "<null>"},
        {plist("<string>abc"), "<null>"},
        {plist(""), "<null>"},
        {"", "<null>"},
        {"<?xml", "<null>"},
        {"<?xml version=\"1.0\"?><plist", "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compactText(readPlist(c.text)), c.value) << c.text;
}

TEST_F(PropertyListParserTest, NumbersAreDoublesAndDataIsItsText)
{
    auto* array = static_cast<BaseArray*>(
        readPlist(plist("<array><integer>42</integer><real>0.1</real><data>\n  AAEC\n  </data></array>")));
    // Must be an ASSERT: the lines below go through this pointer, and a refused document would
    // make it null.
    ASSERT_NE(array, nullptr);
    // An integer element yields the double kind as well, though 42 has no fraction.
    EXPECT_EQ(static_cast<BaseNumber*>(array->objectAtIndex(0))->kind(), BaseNumber::kindDouble);
    // Exact comparison holds here: 0.1 is read as mantissa 1 with exponent -1, and 1 / 10 in
    // doubles rounds to the same value as the literal.
    EXPECT_EQ(static_cast<BaseNumber*>(array->objectAtIndex(1))->doubleValue(), 0.1);
    // The bytes between the data tags, unchanged (no Base64 decoding).
    BaseObject* data = array->objectAtIndex(2);
    // The class is checked by name first because the static_cast below checks nothing.
    ASSERT_TRUE(BaseObject::hasClassName(data, "BaseBuffer"));
    auto* buffer = static_cast<BaseBuffer*>(data);
    EXPECT_EQ(std::string(buffer->bytes(), buffer->length()), "\n  AAEC\n  ");
}

TEST_F(PropertyListParserTest, TextDecodesEntitiesAndCharacterReferences)
{
    // Results are compared byte by byte as UTF-8: &#233; becomes two bytes, &#x20AC; three and
    // &#x1F600; four, and leading zeros in a reference do no harm. That row's literal is split
    // before "A", or \x80 would take the A as another hex digit. One bad reference refuses the
    // whole document, as in "AT&T"; the text before it is not returned.
    struct Case {
        const char* element;
        std::string bytes;  // "<null>" when the document is refused
    } cases[] = {
        {"<string>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</string>", "a & b <c> \"d\" 'e'"},
        {"<string>&#10;&#13;&#9;&#x41;&#x4a;&#X4A;</string>", "<null>"},  // "&#X" is not a reference
        {"<string>&#10;&#13;&#9;&#x41;&#x4a;&#65;</string>", "\n\r\tAJA"},
        {"<string>&#233;&#x20AC;&#x1F600;&#0000065;</string>", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "A"},
        {"<string>a\\nb\\\\</string>", "a\\nb\\\\"},  // backslashes stand for themselves
        {"<string>raw\nline\ttab \xC3\xA9</string>", "raw\nline\ttab \xC3\xA9"},
        {"<key>k&amp;</key>", "<null>"},  // a key alone is not a value
        {"<string>&amp</string>", "<null>"},
        {"<string>AT&T</string>", "<null>"},
        {"<string>&nbsp;</string>", "<null>"},
        {"<string>&AMP;</string>", "<null>"},
        {"<string>&;</string>", "<null>"},
        {"<string>&#;</string>", "<null>"},
        {"<string>&#x;</string>", "<null>"},
        {"<string>&#12a;</string>", "<null>"},
        {"<string>&#xG1;</string>", "<null>"},
        {"<string>&#0;</string>", "<null>"},        // not a character of XML
        {"<string>&#1;</string>", "<null>"},
        {"<string>&#xD800;</string>", "<null>"},    // a surrogate
        {"<string>&#xFFFE;</string>", "<null>"},
        {"<string>&#x110000;</string>", "<null>"},  // beyond Unicode
        {"<string>&#99999999999999999999;</string>", "<null>"},
        {"<string>&#x10FFFF;</string>", "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        BaseObject* value = readPlist(plist(c.element));
        // Null is spelled out here, so bytesOf is called only with a value that was really read.
        EXPECT_EQ(value ? bytesOf(value) : "<null>", c.bytes) << c.element;
    }
    // Keys are decoded like strings: the entry written as a&amp;b&#10; is found under a&b followed
    // by a line feed.
    auto* dictionary = static_cast<BaseDictionary*>(
        readPlist(plist("<dict><key>a&amp;b&#10;</key><string>v</string></dict>")));
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(bytesOf(dictionary->objectForCStringKey("a&b\n")), "v");
}

TEST_F(PropertyListParserTest, NestingIsLimitedTo512Levels)
{
    // A scalar takes no level of its own, so 512 arrays around true still pass and 513 do not.
    EXPECT_NE(readPlist(plist(nested("<array>", "<true/>", "</array>", 512))), nullptr);
    EXPECT_EQ(readPlist(plist(nested("<array>", "<true/>", "</array>", 513))), nullptr);
    // An empty container counts as a level even in its short form: 511 arrays around <array/> make
    // 512 levels and pass, 512 around it make 513 and fail. Dictionaries follow the same count.
    EXPECT_NE(readPlist(plist(nested("<array>", "<array/>", "</array>", 511))), nullptr);
    EXPECT_EQ(readPlist(plist(nested("<array>", "<array/>", "</array>", 512))), nullptr);
    EXPECT_NE(readPlist(plist(nested("<dict><key>k</key>", "<dict/>", "</dict>", 511))), nullptr);
    EXPECT_EQ(readPlist(plist(nested("<dict><key>k</key>", "<dict/>", "</dict>", 512))), nullptr);
    // Containers that are never closed, far past the limit: the refusal has to come at level 513,
    // before the recursion can use up the stack.
    EXPECT_EQ(readPlist(plist(nested("<array>", "", "", 500000))), nullptr);
    EXPECT_EQ(readPlist(plist(nested("<dict><key>k</key>", "", "", 200000))), nullptr);
}

// Where the reader gave up and what it expected there; the column counts
// bytes. Alternatives tried and given up on the way do not hide the fault.
TEST_F(PropertyListParserTest, ARefusalTellsWhereAndWhatWasExpected)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<plist>\n";  // the value on line 3
    // In the row with "1 " the tag fills columns 1 to 9 and the digit column 10, so the closing
    // tag was due at 11. A closing tag found nowhere ahead is reported at the end of the text: the
    // 45 bytes of the row with <key>b</true> give column 46. In the last row 512 opening tags of 7
    // bytes come before the refused one, which so starts at 1 + 3584 = 3585.
    const std::vector<RefusalCase> cases = {
        {"", 1, 1, "expected \"<?xml\""},
        {" <?xml?><plist><true/></plist>", 1, 1, "expected \"<?xml\""},
        {"<?xml version=\"1.0\"?><string>x</string>", 1, 30, "expected a <plist> element"},
        {"<?xml version=\"1.0\"?>\n text", 2, 2, "expected a <plist> element"},
        {head, 3, 1, "expected a value"},
        {head + "<date>2013-01-17T00:00:33Z</date>", 3, 1, "expected a value"},
        {head + "<array>\n  <true/>\n  <True/>\n</array>", 5, 3, "expected a value"},
        {head + "<dict>\n<key>a</key>\n<date>x</date>\n</dict>", 5, 1, "expected a value"},
        {head + "<dict><string>a</string></dict>", 3, 7, "expected <key> or </dict>"},
        {head + "<dict><key>a</key></dict>", 3, 19, "expected a value"},
        {head + "<dict><key>a</key><true/><key>b</true></dict>", 3, 46, "expected </key>"},
        {head + "<string>abc", 3, 12, "expected </string>"},
        {head + "<string>a &bogus; b</string>", 3, 11, "expected a reference"},
        {head + "<array><string>&#0;</string></array>", 3, 16, "expected a reference"},
        {head + "<integer>x</integer>", 3, 10, "expected a number"},
        {head + "<integer>1 </integer>", 3, 11, "expected </integer> or </real>"},
        {head + "<data>AAEC", 3, 11, "expected </data>"},
        {head + nested("<array>", "<true/>", "</array>", 513), 3, 1 + 512 * 7, "nesting deeper than 512 levels"},
    };
    expectRefusals(cases, parsePropertyList, parsePropertyListBuffer);
}

TEST_F(PropertyListParserTest, AValueLeavesTheErrorAlone)
{
    // A string at the deepest level, where a dict or an array would be one too many.
    const std::string document = plist(nested("<array>", "<string>x</string>", "</array>", 512));
    BaseString text(document.data(), static_cast<int>(document.size()));
    // Filled with values this document could not produce, so that any write to the error on
    // success shows. Failures noted along the way must stay inside the parser once a value comes
    // out.
    ParseError error{.line = 7, .column = 9, .message = "untouched"};
    EXPECT_NE(parsePropertyList(&text, &error), nullptr);
    EXPECT_EQ(error.line, 7u);
    EXPECT_EQ(error.column, 9u);
    EXPECT_EQ(error.message, "untouched");
}

TEST_F(PropertyListParserTest, TruncatedDocumentsAreRefusedUntilTheRootValueIsWhole)
{
    const std::string root =
        "<dict>\n  <key>name</key>\n  <string>Z&#xFC;rich &amp; &lt;Kloten&gt;</string>\n  <key>runways</key>\n"
        "  <array>\n    <dict><key>length</key><integer>3700</integer><key>lit</key><true/></dict>\n"
        "    <real>-1.5e2</real>\n    <data>AAEC</data>\n    <array/>\n  </array>\n</dict>";
    const std::string document = plist(root);
    // The shortest length at which the root is whole. A prefix of exactly this length is accepted
    // although </plist> is cut off, because reading stops after the root value.
    std::size_t rootEnd = document.find(root) + root.size();
    ASSERT_NE(readPlist(document), nullptr);
    // Tries every proper prefix, the empty one included, so the cut falls inside tags, references
    // and numbers as well as between elements.
    for (std::size_t length = 0; length < document.size(); ++length) {
        const std::string truncated = document.substr(0, length);
        BaseString text(truncated.data(), static_cast<int>(truncated.size()));
        ParseError error;
        BaseObject* value = parsePropertyList(&text, &error);
        if (length < rootEnd) {
            EXPECT_EQ(value, nullptr) << truncated;
            // misplacedFailure answers with an empty string when it has no objection to the
            // reported place.
            EXPECT_EQ(misplacedFailure(truncated, error), "") << truncated;
        } else {
            EXPECT_NE(value, nullptr) << truncated;
        }
    }
}

TEST_F(PropertyListParserTest, MutatedDocumentsReadAsNothingOrAsAStableValue)
{
    // Whatever a damaged document reads as, writing that value (with sorted
    // keys, as dictionaries order their entries by insertion) and reading the
    // document back gives the same text again.
    const std::string document = plist(
        "<dict><key>a</key><array><integer>1</integer><real>2.5</real><string>x&amp;y&#10;</string>"
        "<dict><key>b</key><array><true/><false/><string/></array></dict></array>"
        "<key>c</key><string>&#xE9;&quot;</string><key>d</key><array><array/><dict/></array></dict>");
    MutationSource source(4051);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        // A pool for each round, so that the values of 3000 documents do not pile up in the
        // fixture's pool until the test ends.
        BaseAutoreleasePool iteration;
        std::string text = mutated(document, source, 1 + static_cast<int>(source.next(4)));
        BaseString string(text.data(), static_cast<int>(text.size()));
        ParseError error;
        BaseObject* value = parsePropertyList(&string, &error);
        if (!value) {
            // A refusal is a valid outcome, but it must still report an acceptable place.
            EXPECT_EQ(misplacedFailure(text, error), "") << text;
            continue;
        }
        ++accepted;
        // The text is copied into a std::string, so it no longer depends on the object toString
        // returned. It is the bare root element, which is why plist() has to wrap it before it is
        // read again.
        std::string written(value->toString(BaseFormatXMLPropertyList | BaseFormatSortedKeys)->view());
        BaseObject* again = readPlist(plist(written));
        ASSERT_NE(again, nullptr) << text;
        // The second writing is compared with the first, not with the damaged input, since one
        // value has many spellings: &#xE9; and the raw two bytes read alike.
        EXPECT_EQ(std::string(again->toString(BaseFormatXMLPropertyList | BaseFormatSortedKeys)->view()), written)
            << text;
    }
    // Without this the test would also pass if every damaged document were refused and the round
    // trip never ran.
    EXPECT_GT(accepted, 0);
}

TEST_F(PropertyListParserTest, ReadsWhatPlistlibWrites)
{
    if (pythonInterpreter().empty())
        GTEST_SKIP() << "python3 is not installed: no property lists written by an outside writer";
    // The same value written by plistlib and by json: both readers must agree.
    // (plistlib writes no "\r" and no other control character.)
    ToolRun run = runPython(R"(import json, plistlib, sys
value = {"name": "Pelindor \"VFR\" \\ path/x & <tag> 'q' ]]>", "utf8": "Z\u00fcrich \u20ac \U0001F6EB",
         "lines": "line one\nline two\n\tindented\n", "spaces": "  both ends  ", "int": 42, "negative": -5,
         "big": 1099511627776, "double": 2.5, "tenth": 0.1, "huge": 1e300, "yes": True, "no": False,
         "empty": [], "emptyObject": {}, "emptyText": "", "list": [1, "two", [3, {"deep": [False]}]],
         "key with space": {"a&b<c>": "x&y<z>", "": "empty key"}}
texts = [plistlib.dumps(value), plistlib.dumps(value, sort_keys=False),
         json.dumps(value, ensure_ascii=False).encode("utf-8")]
sys.stdout.buffer.write(b"\n=====\n".join(texts))
)");
    // A failed script leaves no usable texts, so the test stops here and shows what it printed.
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> texts;
    std::size_t start = 0;
    // The separator is 7 bytes long, five equals signs between two line feeds, hence end + 7. The
    // loop stores only texts followed by a separator; the last one is added after it.
    for (std::size_t end; (end = run.output.find("\n=====\n", start)) != std::string::npos; start = end + 7)
        texts.push_back(run.output.substr(start, end - start));
    texts.push_back(run.output.substr(start));
    ASSERT_EQ(texts.size(), 3u) << run.output;

    // The JSON text comes last in the script's output, after the two property lists.
    BaseString jsonText(texts[2].data(), static_cast<int>(texts[2].size()));
    BaseObject* expected = parseJson(&jsonText);
    ASSERT_NE(expected, nullptr) << texts[2];
    for (int i = 0; i < 2; ++i) {
        BaseObject* value = readPlist(texts[i]);
        ASSERT_NE(value, nullptr) << texts[i];
        // The first list has its keys sorted and the second keeps the order of the script, so
        // equality must not depend on the order of entries. Large numbers compare exactly too:
        // 1099511627776 is 2^40, which a double holds without loss.
        EXPECT_TRUE(BaseObject::areEqual(value, expected))
            << texts[i] << "\nread as\n" << value->toString(BaseFormatJSON)->view();
    }
}

TEST_F(PropertyListParserTest, ABufferIsReadFromItsBytes)
{
    std::string text = plist("<string>a&#0;</string>");
    BaseBuffer refused(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(parsePropertyListBuffer(&refused), nullptr);
    // The length is given because a std::string made from the literal alone would end at the NUL:
    // 8 bytes of opening tag, 3 of text and 9 of closing tag make 20. The raw byte is kept,
    // although the reference &#0; is refused.
    text = plist(std::string("<string>a\0b</string>", 20));
    BaseBuffer withNul(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(bytesOf(parsePropertyListBuffer(&withNul)), std::string("a\0b", 3));
    // Null input gives null at both entry points, also when no ParseError is passed.
    EXPECT_EQ(parsePropertyListBuffer(nullptr), nullptr);
    EXPECT_EQ(parsePropertyList(nullptr), nullptr);
}

}  // namespace
