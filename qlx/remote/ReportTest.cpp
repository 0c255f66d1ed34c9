/*
 * Tests the small value types of remote reporting: report entries, the report that collects them,
 * the undefined value and the message dictionary. Contents are mostly compared as JSON text,
 * shared single values by pointer. Each test opens its own autorelease pool first, since
 * dictionaries, texts and parsed values made on the way are left to it.
 */
#include <gtest/gtest.h>

#include "qlx/core/BaseNull.h"
#include "qlx/remote/BaseUndefined.h"
#include "qlx/remote/Message.h"
#include "qlx/remote/RemoteTestSupport.h"

TEST(ReportMessageTest, LevelsAndTheirNames)
{
    BaseAutoreleasePool pool;
    // No level is given, so the entry takes the default, 8.
    auto made = adoptRef(new ReportMessage(BaseString::fromLiteral("validator"), BaseString::fromLiteral("x"), nullptr));
    EXPECT_EQ(made->level(), 8);
    EXPECT_EQ(jsonText(BaseDictionary::objectForCStringKey(made->dictionary(), "type")), "\"unknown\"");

    // Covers both ends of the range and the first level beyond each: 0 and 8 have names, -1 and 9
    // have none.
    const struct {
        int level;
        const char* name;
    } cases[] = {{0, "emergency"}, {2, "critical"}, {3, "error"}, {7, "debug"}, {8, "unknown"}, {9, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        const char* name = ReportMessage::levelName(c.level);
        EXPECT_EQ(name ? std::string(name) : "<none>", c.name ? std::string(c.name) : "<none>") << c.level;
    }
    auto beyond = adoptRef(new ReportMessage(BaseString::fromLiteral("e"), BaseString::fromLiteral("d"), nullptr, 9));
    EXPECT_EQ(beyond->dictionary()->objectForCStringKey("type"), nullptr);
}

TEST(ReportMessageTest, TextIsThatOfItsDictionary)
{
    BaseAutoreleasePool pool;
    auto data = json(R"({"a":1})");
    auto entry = adoptRef(new ReportMessage(BaseString::fromLiteral("environment"), BaseString::fromLiteral("failed"),
                                            data.get(), 3));
    auto expected = json(R"({"emitter":"environment","description":"failed","data":{"a":1},"level":3,"type":"error"})");
    EXPECT_EQ(jsonText(entry.get()), jsonText(expected.get()));
    auto bare = adoptRef(new ReportMessage(BaseString::fromLiteral("e"), BaseString::fromLiteral("d"), nullptr, 3));
    // Null data appears as the shared null value, not as an absent key.
    EXPECT_EQ(bare->dictionary()->objectForCStringKey("data"), BaseNull::null());
}

TEST(ReportTest, AddErrorAppendsAnErrorEntryAndRaiseCarriesIt)
{
    BaseAutoreleasePool pool;
    auto report = adoptRef(new Report());
    // Fatal, because the next lines dereference the log.
    ASSERT_NE(report->log(), nullptr);
    EXPECT_EQ(report->log()->count(), 0u);
    report->addError("baseInstance", "Something failed", nullptr);
    ASSERT_EQ(report->log()->count(), 1u);
    EXPECT_EQ(entryAt(report.get(), 0)->level(), 3);
    EXPECT_EQ(std::string(entryAt(report.get(), 0)->emitter()->view()), "baseInstance");
    try {
        Report::raise(report.get());
        FAIL() << "no exception";
    } catch (BaseException* exception) {
        // The exception is thrown as a pointer, so the catcher has to release it; adoptRef does
        // that at the end of the block. It is a new object, yet it carries the report's entry.
        auto caught = adoptRef(exception->handleCaught());
        EXPECT_EQ(descriptions(caught.get()), std::vector<std::string>({"Something failed"}));
    }
}

TEST(BaseUndefinedTest, IsOneValueWithItsOwnTexts)
{
    BaseAutoreleasePool pool;
    BaseUndefined* undefined = BaseUndefined::undefined();
    // Copying hands back the same object with a reference of its own, which the release below
    // gives up.
    BaseObject* copy = undefined->copy(0);
    EXPECT_EQ(copy, undefined);
    BaseObject::release(copy);
    EXPECT_STREQ(undefined->className(), "BaseUndefined");
    // The index is the format number: format 0 writes NULL, format 3 the XML-like element.
    const char* texts[] = {"NULL", "undefined", "undefined", "<BaseUndefined/>", "undefined"};
    for (uint32_t format = 0; format < 5; ++format)
        EXPECT_EQ(std::string(undefined->toString(format)->view()), texts[format]) << format;
    // Both are cast to the common base so that the pointers can be compared.
    EXPECT_NE(static_cast<BaseObject*>(undefined), static_cast<BaseObject*>(BaseNull::null()));
}

TEST(MessageTest, AccessorsReadAndWriteTheirKeys)
{
    BaseAutoreleasePool pool;
    auto message = adoptRef(new Message());
    message->setObject(BaseString::fromLiteral("#"));
    message->setMethod(BaseString::fromLiteral("login"));
    message->setArgs(new (0) BaseArray());
    EXPECT_EQ(jsonText(message.get()), jsonText(json(R"({"object":"#","method":"login","args":[]})").get()));
    EXPECT_EQ(jsonText(message->method()), "\"login\"");
    // A key that was not set reads as null.
    EXPECT_EQ(message->result(), nullptr);
}
