/*
 * Checks how base objects become bytes and objects again when one format word chooses between
 * JSON, the XML property list and the binary format behind its registered functions. Several tests
 * write one shared document to a stream, a buffer or a file and compare the bytes or the object
 * read back. The fixture takes the binary registration away before each test and puts
 * BaseSerializer back after it, because that registration is shared by the whole process. One test
 * registers recording functions there instead, and the last one runs the readers under another C
 * locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOTestSupport.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// The size is passed explicitly, so a zero byte counts as data: all four bytes of \0[1] in the
// sniffing test reach the buffer.
BaseBuffer* bufferOf(const std::string& bytes)
{
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string fileContent(const std::string& path)
{
    // Binary mode keeps line endings as written. A file that cannot be opened gives the same empty
    // string as an empty file, so callers compare with text that is not empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A value of every kind both text formats carry, with strings that need
// escapes in each.
BaseDictionary* documentWithSpecialTexts()
{
    auto* d = new (0) BaseDictionary();
    // The ]]> would end a CDATA section and & and < open markup in XML, while the double quotes
    // and the backslash need escapes in JSON.
    d->setCStringForCStringKey("Pelindor \"VFR\" \\ path/x & <tag> 'q' ]]>", "name");
    d->setCStringForCStringKey("Z\xC3\xBCrich \xE2\x82\xAC", "utf8");
    // An XML reader turns a raw carriage return, alone or before a line feed, into a line feed, so
    // these characters survive only if they are written as character references.
    d->setCStringForCStringKey("line one\nline two\r\nend\ttab\r", "lines");
    d->setCStringForCStringKey("", "empty text");
    d->setObjectForCStringKey(new (0) BaseNumber(42), "int");
    d->setObjectForCStringKey(new (0) BaseNumber(-2.5), "double");
    // 0.1 has no exact binary value, so equality after a round trip needs enough written digits to
    // give the same double again.
    d->setObjectForCStringKey(new (0) BaseNumber(0.1), "tenth");
    d->setObjectForCStringKey(new (0) BaseNumber(true), "yes");
    d->setObjectForCStringKey(new (0) BaseNumber(false), "no");
    auto* list = new (0) BaseArray();
    list->addObject(baseString("a&b<c>"));
    list->addObject(new (0) BaseArray());
    auto* inner = new (0) BaseDictionary();
    inner->setCStringForCStringKey("multi\nline\nvalue inside nested containers", "key <&> with\nbreak");
    list->addObject(inner);
    d->setObjectForCStringKey(list, "list");
    d->setObjectForCStringKey(new (0) BaseDictionary(), "emptyObject");
    return d;
}

// The same values as documentWithSpecialTexts, written by hand for the outside readers, so the two
// must change together. The order of members differs: emptyObject comes before list here.
const char kDocumentAsJson[] = R"({"name": "Pelindor \"VFR\" \\ path/x & <tag> 'q' ]]>", "utf8": "Z\u00fcrich \u20ac",
  "lines": "line one\nline two\r\nend\ttab\r", "empty text": "", "int": 42, "double": -2.5, "tenth": 0.1,
  "yes": true, "no": false, "emptyObject": {},
  "list": ["a&b<c>", [], {"key <&> with\nbreak": "multi\nline\nvalue inside nested containers"}]})";

// These cases look at the text formats and at the seam itself, so they run
// with the binary format unregistered, and put the serializer back after.
class BaseObjectSerializationTest : public ::testing::Test {
protected:
    void SetUp() override { BaseObject::registerBinaryObjectFormat(nullptr, nullptr); }
    void TearDown() override
    {
        // This runs after a failed ASSERT or a skip too, so functions registered by one test are
        // not left to the next.
        BaseObject::registerBinaryObjectFormat(&BaseSerializer::writeObjectToStream,
                                               &BaseSerializer::readObjectFromStream);
    }
    BaseString* path(const char* name) { return baseString(folder.file(name).c_str()); }

    // Declared first and so destroyed last, after TearDown and the folder: objects owned by the
    // pool stay usable through the whole test body.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

TEST_F(BaseObjectSerializationTest, WriteToChoosesTheFormatFromTheWord)
{
    BaseDictionary* document = documentWithSpecialTexts();
    // The expected texts come from toString, so this test shows that the ways of writing agree;
    // whether the texts themselves are right is left to the outside readers in the next test.
    const std::string json = textOf(document->toString(BaseFormatJSON));
    const std::string xml = propertyListDocument(textOf(document->toString(BaseFormatXMLPropertyList)));
    // In these rows the word 3 gives XML, other words with bit 0 set give JSON, and the rest write
    // nothing. For example 0x103 is 0x100 + 3 and has bit 0, so it is JSON, while 0x300 has just
    // bits 8 and 9 and is refused.
    struct Case {
        uint32_t formatWord;
        const std::string* written;  // null: nothing written, false
    } cases[] = {
        {BaseFormatXMLPropertyList, &xml},
        {BaseFormatJSON, &json},
        {0x101, &json},  // JSON is always written in its plain layout
        {0x301, &json},
        {0x129, &json},  // header bits are not written either
        {0x103, &json},  // only the word 3 itself is the XML property list
        {0x83, &json},   // bit 0 comes before the binary bit
        {BaseFormatDebug, nullptr},
        {BaseFormatQuotedPropertyList, nullptr},
        {BaseFormatRaw, nullptr},
        {0x300, nullptr},
        {BaseFormatBinary, nullptr},  // no binary format registered
    };
    for (const Case& c : cases) {
        ScriptedStream stream;
        EXPECT_EQ(document->writeTo(&stream, c.formatWord), c.written != nullptr) << c.formatWord;
        EXPECT_EQ(stream.written(), c.written ? *c.written : "") << c.formatWord;
        BaseBuffer* serialized = document->serialize(c.formatWord);
        EXPECT_EQ(textOf(serialized), c.written ? *c.written : "<null>") << c.formatWord;
    }

    // JSON was accepted above, so the false here comes from the stream and not from the format
    // word.
    ScriptedStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(document->writeTo(&failing, BaseFormatJSON));
    EXPECT_FALSE(document->writeTo(nullptr, BaseFormatJSON));
}

TEST_F(BaseObjectSerializationTest, SerializedTextsAreReadByPythonAndXmllint)
{
    BaseDictionary* document = documentWithSpecialTexts();
    std::string json = textOf(document->serialize(BaseFormatJSON));
    std::string xml = textOf(document->serialize(BaseFormatXMLPropertyList));
    bool hasPython = !pythonInterpreter().empty();
    bool hasXmllint = toolIsInstalled("xmllint");
    if (!hasPython && !hasXmllint)
        GTEST_SKIP() << "neither python3 nor xmllint (libxml2-utils) is installed: the texts are not checked by an "
                        "outside reader";
    if (hasPython) {
        ToolRun run = readBackWithPython({json}, "json", kDocumentAsJson);
        EXPECT_EQ(run.status, 0) << run.output << "\n" << json;
        // The property list is compared with the same JSON constant, so both formats have to carry
        // equal values.
        run = readBackWithPython({xml}, "plist", kDocumentAsJson);
        EXPECT_EQ(run.status, 0) << run.output << "\n" << xml;
    }
    if (hasXmllint) {
        TemporaryTextFile file(xml);
        ToolRun run = runTool("xmllint --noout '" + file.path() + "'");
        EXPECT_EQ(run.status, 0) << run.output << "\n" << xml;
    }
}

TEST_F(BaseObjectSerializationTest, FilesRoundTripInBothTextFormats)
{
    BaseDictionary* document = documentWithSpecialTexts();
    struct Case {
        const char* name;
        uint32_t formatWord;
        int detected;
        const char* start;
    } cases[] = {
        {"document.json", BaseFormatJSON, BaseFormatJSON, "{"},
        {"document.plist", BaseFormatXMLPropertyList, BaseFormatXMLPropertyList, "<?xml "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(document->writeToFile(path(c.name), c.formatWord)) << c.name;
        // With position 0, rfind can match at the start alone, so this is a starts-with test.
        EXPECT_EQ(fileContent(folder.file(c.name)).rfind(c.start, 0), 0u) << c.name;
        // -7 is neither of the expected formats, so a reader that leaves the variable alone fails
        // the check below.
        int detected = -7;
        BaseObject* loaded = BaseObject::objectWithContentsOfFile(path(c.name), &detected);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(detected, c.detected) << c.name;
        EXPECT_TRUE(BaseObject::areEqual(loaded, document))
            << c.name << " read as\n" << textOf(loaded->toString(BaseFormatJSON));
    }
    // Exactly the two documents remain; a file left over from writing would show up here.
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"document.json", "document.plist"}));
}

TEST_F(BaseObjectSerializationTest, AFailedWriteLeavesTheOldFile)
{
    BaseDictionary* document = documentWithSpecialTexts();
    // Plain bytes go in first. Each refused write below has another cause: a word that writes
    // nothing, a binary format without a writer, a missing folder and a null path.
    ASSERT_TRUE(bufferOf("old")->writeToFile(path("keep.json"), 0));
    EXPECT_FALSE(document->writeToFile(path("keep.json"), BaseFormatDebug));
    EXPECT_FALSE(document->writeToFile(path("keep.json"), BaseFormatBinary));
    EXPECT_FALSE(document->writeToFile(path("missing/folder/keep.json"), BaseFormatJSON));
    EXPECT_FALSE(document->writeToFile(nullptr, BaseFormatJSON));
    EXPECT_EQ(fileContent(folder.file("keep.json")), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string> {"keep.json"});

    // A buffer writes its own bytes whatever the word.
    ASSERT_TRUE(bufferOf("raw bytes")->writeToFile(path("keep.json"), BaseFormatJSON));
    EXPECT_EQ(fileContent(folder.file("keep.json")), "raw bytes");

    // One variable serves both calls: with no file to look at, nothing is detected and the earlier
    // value stays.
    int detected = -7;
    EXPECT_EQ(BaseObject::objectWithContentsOfFile(path("none.json"), &detected), nullptr);
    EXPECT_EQ(BaseObject::objectWithContentsOfFile(nullptr, &detected), nullptr);
    EXPECT_EQ(detected, -7);
}

TEST_F(BaseObjectSerializationTest, ObjectWithBufferSniffsTheFirstBytes)
{
    // The detected format tells which reader was chosen, not whether it succeeded: [1 is reported
    // as JSON although its value is null.
    struct Case {
        std::string bytes;
        int detected;
        const char* value;  // compactText
    } cases[] = {
        {"[1]", BaseFormatJSON, "{1}"},
        {"{\"a\":\"b\"}", BaseFormatJSON, "{a=\"b\"}"},
        {"\"text\"", BaseFormatJSON, "\"text\""},
        {"[1", BaseFormatJSON, "<null>"},
        {"{\"a\":", BaseFormatJSON, "<null>"},
        {"<?xml version=\"1.0\"?><plist><true/></plist>", BaseFormatXMLPropertyList, "true"},
        {"<?xml version=\"1.0\"?><plist><date>x</date></plist>", BaseFormatXMLPropertyList, "<null>"},
        // No white space is skipped: everything else takes the binary path.
        {" {\"a\":1}", BaseFormatBinary, "<null>"},
        {"\n[1]", BaseFormatBinary, "<null>"},
        {"\xEF\xBB\xBF[1]", BaseFormatBinary, "<null>"},
        {"<?xml\n version=\"1.0\"?><plist><true/></plist>", BaseFormatBinary, "<null>"},
        {"<plist><true/></plist>", BaseFormatBinary, "<null>"},
        {"true", BaseFormatBinary, "<null>"},
        {"12", BaseFormatBinary, "<null>"},
        {"", BaseFormatBinary, "<null>"},
        {std::string("\0[1]", 4), BaseFormatBinary, "<null>"},
    };
    // The choice rests on the very first bytes: [, { or a double quote for JSON, <?xml and a space
    // for XML. The JSON parser itself could read true and 12, yet they begin with none of these
    // marks, so they take the binary path, which gives null without a registered reader.
    for (const Case& c : cases) {
        int detected = -7;
        EXPECT_EQ(compactText(BaseObject::objectWithBuffer(bufferOf(c.bytes), &detected)), c.value) << c.bytes;
        EXPECT_EQ(detected, c.detected) << c.bytes;
        EXPECT_EQ(compactText(BaseObject::objectWithBuffer(bufferOf(c.bytes), nullptr)), c.value) << c.bytes;
    }
    EXPECT_EQ(BaseObject::objectWithBuffer(nullptr, nullptr), nullptr);
}

// ---- the binary object format's seam -------------------------------------------------------

struct BinaryCalls {
    // The registered functions get no context argument, so what they saw is kept in static
    // members. These outlast a test, hence reset before use.
    static inline std::vector<std::string> written;
    static inline std::vector<std::string> read;
    // Shared by both functions: false makes each of them fail after it has recorded its call.
    static inline bool result = true;

    static bool writer(const BaseObject* object, IOAbstract* stream)
    {
        written.emplace_back(object->className());
        return result && stream->writeString(baseString("binary bytes"));
    }
    static BaseObject* reader(IOAbstract* stream)
    {
        std::string bytes;
        char block[64];
        // The count is the room in the block before a read and the bytes delivered after it. It is
        // set back to 64 each round, as a short read would otherwise shrink the next request.
        // Longer input is gathered over several rounds until read answers false.
        for (uint32_t count = sizeof block; stream->read(block, count); count = sizeof block)
            bytes.append(block, count);
        read.push_back(bytes);
        return result ? baseString("read back") : nullptr;
    }
    static void reset()
    {
        written.clear();
        read.clear();
        result = true;
    }
};

TEST_F(BaseObjectSerializationTest, TheBinaryFormatGoesThroughItsRegisteredWriterAndReader)
{
    BinaryCalls::reset();
    BaseObject::registerBinaryObjectFormat(&BinaryCalls::writer, &BinaryCalls::reader);
    BaseDictionary* document = documentWithSpecialTexts();

    EXPECT_EQ(textOf(document->serialize(BaseFormatBinary)), "binary bytes");
    ASSERT_TRUE(document->writeToFile(path("document.bin"), BaseFormatBinary | BaseFormatCompact));
    EXPECT_EQ(fileContent(folder.file("document.bin")), "binary bytes");
    // Bit 0 still selects JSON, without the binary writer.
    EXPECT_EQ(textOf(document->serialize(BaseFormatBinary | BaseFormatJSON)),
              textOf(document->toString(BaseFormatJSON)));
    // One entry from serialize and one from writeToFile; the JSON word just above added none.
    EXPECT_EQ(BinaryCalls::written, (std::vector<std::string> {"BaseDictionary", "BaseDictionary"}));

    // The reader gets the bytes from the first one on, and the buffer's read
    // position is the caller's again afterwards.
    BaseBuffer* bytes = bufferOf(" {\"a\":1}");
    // Position 3 lies inside the text, so a reader started from there would miss the leading space
    // that the record below must show.
    ASSERT_TRUE(bytes->seek(3));
    int detected = -7;
    EXPECT_EQ(compactText(BaseObject::objectWithBuffer(bytes, &detected)), "\"read back\"");
    EXPECT_EQ(detected, BaseFormatBinary);
    EXPECT_EQ(bytes->tell(), 3);
    EXPECT_EQ(compactText(BaseObject::objectWithContentsOfFile(path("document.bin"), &detected)), "\"read back\"");
    EXPECT_EQ(BinaryCalls::read, (std::vector<std::string> {" {\"a\":1}", "binary bytes"}));
    // Text is never handed to it.
    EXPECT_EQ(compactText(BaseObject::objectWithBuffer(bufferOf("[1]"), nullptr)), "{1}");
    EXPECT_EQ(BinaryCalls::read.size(), 2u);

    // Its failures are the operations' failures.
    BinaryCalls::result = false;
    EXPECT_EQ(document->serialize(BaseFormatBinary), nullptr);
    EXPECT_FALSE(document->writeToFile(path("document.bin"), BaseFormatBinary));
    EXPECT_EQ(fileContent(folder.file("document.bin")), "binary bytes");
    EXPECT_EQ(BaseObject::objectWithBuffer(bufferOf("\x01\x02"), &detected), nullptr);

    // Unregistered, the binary path answers false and null again.
    BaseObject::registerBinaryObjectFormat(nullptr, nullptr);
    EXPECT_EQ(document->serialize(BaseFormatBinary), nullptr);
    EXPECT_EQ(BaseObject::objectWithBuffer(bufferOf("\x01\x02"), &detected), nullptr);
    // The third read is the failed one, recorded before the reader gave null; the call after
    // unregistering added nothing.
    EXPECT_EQ(BinaryCalls::read.size(), 3u);
}

TEST_F(BaseObjectSerializationTest, ReadingIgnoresTheProcessLocale)
{
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "the locale fr_FR.UTF-8 is not installed (localedef -i fr_FR -f UTF-8 fr_FR.UTF-8)";
    char probe[16];
    // French uses a decimal comma, so the C library itself shows that the change took effect;
    // without that the cases below would prove nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    EXPECT_STREQ(probe, "2,5") << "the French locale is active for the C library";
    // Every root here is an array, which the cast below relies on. The comparison is exact:
    // -1234.125e-1 must give the same double as the literal -123.4125.
    struct Case {
        const char* bytes;
        double value;
    } cases[] = {
        {"[2.5]", 2.5},
        {"[-1234.125e-1]", -123.4125},
        {"<?xml version=\"1.0\"?><plist><array><real>2.5</real></array></plist>", 2.5},
        {"<?xml version=\"1.0\"?><plist><array><real>0.001</real></array></plist>", 0.001},
    };
    for (const Case& c : cases) {
        auto* array = static_cast<BaseArray*>(BaseObject::objectWithBuffer(bufferOf(c.bytes), nullptr));
        ASSERT_NE(array, nullptr) << c.bytes;
        EXPECT_EQ(array->doubleAtIndex(0, -1), c.value) << c.bytes;
    }
    // "2,5" is not a number here: the reading stops at the comma.
    EXPECT_EQ(compactText(BaseObject::objectWithBuffer(bufferOf("[2,5]"), nullptr)), "{2,5}");
    std::setlocale(LC_ALL, "C");
}

}  // namespace
