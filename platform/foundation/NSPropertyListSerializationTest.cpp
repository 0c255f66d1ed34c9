/*
 * Checks both directions of the serializer: values written out and read back, text that must
 * appear in the output, documents written by hand, and input that each direction must refuse.
 * Small helpers copy data into a string, wrap a body in a plist root and parse a string, so a test
 * can state just its value or document. Refusals run from tables of labelled cases, each with a
 * fresh error. The last test searches for the writer's nesting limit and holds the reader to every
 * depth that was written.
 */
#include "platform/foundation/NSPropertyListSerialization.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/NSStringText.h"

namespace {

std::string documentText(const NSData* data)
{
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// No error is asked for, so a caller learns of a refusal only from the nil result.
Ref<NSObject> parse(const std::string& document)
{
    return NSPropertyListSerialization::propertyListWithData(
        NSData::dataWithBytes(document.data(), document.size()).get(), nullptr);
}

// The body is pasted in as it stands, which lets the refusal cases pass malformed markup.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// Null when the key is missing or its value is no number. The raw pointer does not keep the number
// alive, so the dictionary must outlast it.
NSNumber* numberIn(const NSDictionary* dictionary, const char* key)
{
    return dynamic_cast<NSNumber*>(dictionary->objectForKey(nsString(key).get()).get());
}

TEST(NSPropertyListSerializationTest, EveryKindOfValueComesBackEqualAndOfItsKind)
{
    std::string bytes;
    // Every byte value occurs once. As 256 is 85 groups of three and one byte over, the Base64
    // text also has to end in padding.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(3);
    // An empty string, array and dictionary must each come back as an empty value rather than
    // vanish.
    list->addObject(nsString(""));
    list->addObject(NSMutableArray::arrayWithCapacity(0));
    list->addObject(NSMutableDictionary::dictionaryWithCapacity(0));
    Ref<NSMutableDictionary> inner = NSMutableDictionary::dictionaryWithCapacity(1);
    inner->setObject(list, nsString("list"));

    Ref<NSMutableDictionary> value = NSMutableDictionary::dictionaryWithCapacity(16);
    // This text holds what XML tends to lose or reject: markup characters, spaces at both ends, a
    // carriage return that a parser would normalise to a line feed, and U+0001, which XML 1.0 does
    // not allow. The key needs escaping too.
    value->setObject(nsString("  <a & b> \"q\" 'x'\r\n\ttab\x01 caf\xC3\xA9  "), nsString("markup & space"));
    // Would come back empty if the reader dropped blank text inside a string element.
    value->setObject(nsString("   "), nsString("only spaces"));
    // This is -(2^53 + 1), which a double cannot hold, so a detour through floating point would
    // change the last digit.
    value->setObject(NSNumber::numberWithLongLong(-9007199254740993LL), nsString("integer"));
    value->setObject(NSNumber::numberWithBool(true), nsString("yes"));
    value->setObject(NSNumber::numberWithBool(false), nsString("no"));
    value->setObject(NSNumber::numberWithDouble(0.1), nsString("tenth"));
    value->setObject(NSNumber::numberWithDouble(-1.5e300), nsString("large"));
    // A whole second, because the format keeps nothing finer and a fraction would break the
    // comparison below.
    value->setObject(NSDate::dateWithTimeIntervalSince1970(1700000000), nsString("date"));
    value->setObject(NSData::dataWithBytes(bytes.data(), bytes.size()), nsString("data"));
    value->setObject(inner, nsString("<key & more>"));

    Ref<NSError> error;
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(value.get(), &error);
    ASSERT_TRUE(data) << error->description();
    Ref<NSObject> back = NSPropertyListSerialization::propertyListWithData(data.get(), &error);
    ASSERT_TRUE(back) << documentText(data.get());
    EXPECT_TRUE(back->isEqual(value.get())) << documentText(data.get());

    // Kinds are checked apart from isEqual, so the test does not rest on equality telling an
    // integer from a boolean or a double. The cast also shows that the container came back
    // mutable.
    auto* dictionary = dynamic_cast<NSMutableDictionary*>(back.get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(numberIn(dictionary, "integer")->kind(), NSNumber::Kind::Integer);
    EXPECT_EQ(numberIn(dictionary, "integer")->longLongValue(), -9007199254740993LL);
    EXPECT_EQ(numberIn(dictionary, "yes")->kind(), NSNumber::Kind::Bool);
    EXPECT_EQ(numberIn(dictionary, "tenth")->kind(), NSNumber::Kind::Double);
    EXPECT_EQ(numberIn(dictionary, "tenth")->doubleValue(), 0.1);
}

TEST(NSPropertyListSerializationTest, WritesTheXmlFormThatOthersRead)
{
    Ref<NSMutableDictionary> value = NSMutableDictionary::dictionaryWithCapacity(2);
    value->setObject(NSNumber::numberWithLongLong(3), nsString("count"));
    // One day and three quarters of a second after the epoch: the fraction is dropped, not rounded
    // up to 00:00:01.
    value->setObject(NSDate::dateWithTimeIntervalSince1970(86400.75), nsString("when"));
    std::string document = documentText(NSPropertyListSerialization::dataWithPropertyList(value.get(), nullptr).get());
    EXPECT_NE(document.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""), std::string::npos);
    // The line break and the tab belong to the match, so the layout is checked here as well as the
    // elements.
    EXPECT_NE(document.find("<key>count</key>\n\t<integer>3</integer>"), std::string::npos) << document;
    EXPECT_NE(document.find("<date>1970-01-02T00:00:00Z</date>"), std::string::npos) << document;
}

TEST(NSPropertyListSerializationTest, ReadsIndentedDocumentsWithWrappedData)
{
    // The Base64 text is split by line breaks and tabs inside the element: "aGVs" gives "hel" and
    // "bG8=" gives "lo".
    Ref<NSObject> value = parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n\t<key>blob</key>\n\t<data>\n\taGVs\n\tbG8=\n\t</data>\n"
        "\t<key>empty</key>\n\t<string/>\n\t<key>flags</key>\n\t<array>\n\t\t<true/>\n\t</array>\n</dict>\n</plist>\n");
    auto* dictionary = dynamic_cast<NSDictionary*>(value.get());
    ASSERT_NE(dictionary, nullptr);
    auto* blob = dynamic_cast<NSData*>(dictionary->objectForKey(nsString("blob").get()).get());
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(blob->bytes()), blob->length()), "hello");
    EXPECT_TRUE(dictionary->objectForKey(nsString("empty").get())->isEqual(nsString("").get()));
    auto* flags = dynamic_cast<NSArray*>(dictionary->objectForKey(nsString("flags").get()).get());
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->objectAtIndex(0)->isEqual(NSNumber::numberWithBool(true).get()));
}

TEST(NSPropertyListSerializationTest, RefusesValuesAPropertyListCannotHold)
{
    Ref<NSMutableDictionary> numberKey = NSMutableDictionary::dictionaryWithCapacity(1);
    // The dictionary itself takes a number as key, so the refusal has to come from the serializer.
    numberKey->setObject(nsString("v"), NSNumber::numberWithLongLong(1));
    Ref<NSMutableArray> withNull = NSMutableArray::arrayWithCapacity(1);
    withNull->addObject(Ref<NSObject>(NSNull::null()));
    // The explicit length of 3 keeps "a\0b" whole; built from a plain C string it would end at the
    // zero and be valid text.
    const struct {
        const char* label;
        Ref<NSObject> value;
    } cases[] = {
        {"null", Ref<NSObject>(NSNull::null())},
        {"null inside an array", withNull},
        {"key that is not a string", numberKey},
        {"text holding U+0000", nsString(std::string("a\0b", 3))},
        {"nil", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Ref<NSError> error;
        EXPECT_FALSE(NSPropertyListSerialization::dataWithPropertyList(c.value.get(), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), NSCocoaErrorDomain);
    }
}

TEST(NSPropertyListSerializationTest, RefusesDocumentsThatAreNotPropertyLists)
{
    // The cases go from input that is no XML, through well-formed XML of the wrong shape, to
    // elements whose text does not parse. The integer out of range has twenty digits, while the
    // largest 64-bit signed value has nineteen.
    const struct {
        const char* label;
        std::string document;
    } cases[] = {
        {"not XML", "settings = 1"},
        {"unclosed", plist("<dict><key>a</key><string>b</string>")},
        {"another root", "<?xml version=\"1.0\"?><dict></dict>"},
        {"empty plist", plist("")},
        {"two values", plist("<string>a</string><string>b</string>")},
        {"unknown element", plist("<dict><key>a</key><set/></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string><string>b</string></dict>")},
        {"integer with junk", plist("<integer>12x</integer>")},
        {"integer out of range", plist("<integer>99999999999999999999</integer>")},
        {"real with junk", plist("<real>1.5 m</real>")},
        {"date without zone", plist("<date>2024-01-01T00:00:00</date>")},
        {"text that is not UTF-8", plist("<string>caf\xE9</string>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Ref<NSError> error;
        EXPECT_FALSE(NSPropertyListSerialization::propertyListWithData(
            NSData::dataWithBytes(c.document.data(), c.document.size()).get(), &error));
        EXPECT_TRUE(error);
    }
}

Ref<NSObject> nestedArrays(int depth)
{
    // The innermost array is empty and counts as depth 1; each turn wraps one more around it, so a
    // depth of 3 takes two turns.
    Ref<NSMutableArray> value = NSMutableArray::arrayWithCapacity(1);
    for (int i = 1; i < depth; ++i) {
        Ref<NSMutableArray> outer = NSMutableArray::arrayWithCapacity(1);
        outer->addObject(value);
        value = outer;
    }
    return value;
}

TEST(NSPropertyListSerializationTest, WritesOnlyNestingItCanReadBack)
{
    int readable = 0;
    // Goes one level deeper until the writer refuses. Each document that it does write must be
    // readable, and readable keeps the last depth that passed.
    for (int depth = 1; depth <= 200; ++depth) {
        Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(nestedArrays(depth).get(), nullptr);
        if (!data)
            break;
        ASSERT_TRUE(NSPropertyListSerialization::propertyListWithData(data.get(), nullptr)) << "depth " << depth;
        readable = depth;
    }
    EXPECT_GE(readable, 64);
    // Had the writer never refused, readable would be 200 and fail here.
    EXPECT_LT(readable, 200);

    // Built by hand, since the writer would refuse this depth. The reader needs a bound of its
    // own: recursion without one could exhaust the stack.
    std::string open, close;
    for (int i = 0; i < 100000; ++i) {
        open += "<array>";
        close += "</array>";
    }
    EXPECT_FALSE(parse(plist(open + close)));
}

}  // namespace
