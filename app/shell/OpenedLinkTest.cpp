#include "app/shell/OpenedLink.h"

#include <gtest/gtest.h>

#include "app/documents/MailBackup.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"

namespace {

Ref<NSString> ns(const std::string& text)
{
    return NSString::stringWithUTF8String(text.c_str());
}

Ref<NSURL> url(const std::string& text)
{
    return NSURL::URLWithString(ns(text).get());
}

std::string carrying(const std::string& scheme, const std::string& host, const NSObject* value)
{
    Ref<NSError> error;
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(value, &error);
    return MailBackup::tempMailBackupFromData(archive.get())->getURLEncodedDataWithURLScheme(scheme, host);
}

TEST(OpenedLinkTest, EachURLAsksForWhatItsSchemeAndHostSay)
{
    using Kind = OpenedLink::Kind;
    const struct {
        const char* text;
        Kind kind;
        const char* name;
        const char* extension;
        const char* source;
    } cases[] = {
        {"file:///docs/Chart%20LSGG.PDF", Kind::document, "Chart LSGG.PDF", "PDF", ""},
        {"file:///docs/notes", Kind::document, "notes", "", ""},
        {"file:///docs/a%87b.pld", Kind::ignored, "", "", ""},
        {"pelinpro://example.org/a%87b.pld", Kind::ignored, "", "", ""},
        {"pelinpro://example.org/plans/route.gpx", Kind::document, "route.gpx", "gpx",
         "https://example.org/plans/route.gpx"},
        {"pelinprox://example.org:81/a.pld?x=pelinpro", Kind::document, "a.pld", "pld",
         "https://example.org:81/a.pld?x=pelinpro"},
        {"pelinpro://importdata?QUJD", Kind::navigationPlan, "", "", ""},
        {"other://importdata?QUJD", Kind::navigationPlan, "", "", ""},
        {"stavrelo://restoreState?QUJD", Kind::flightState, "", "", ""},
        {"pelinpro://restoreState?QUJD", Kind::document, "", "", "https://restoreState?QUJD"},
        {"stavrelo://elsewhere?QUJD", Kind::ignored, "", "", ""},
        {"other://stavrelo?QUJD", Kind::ignored, "", "", ""},
        {"http://example.org/route.gpx", Kind::ignored, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OpenedLink link = OpenedLink::classify(url(c.text).get());
        EXPECT_EQ(link.kind, c.kind);
        if (c.kind != Kind::document)
            continue;
        EXPECT_EQ(link.name, c.name);
        EXPECT_EQ(link.extension, c.extension);
        EXPECT_EQ(link.source, c.source);
    }
}

TEST(OpenedLinkTest, OnlyADictionaryOfPlainValuesComesOutOfALink)
{
    Ref<NSMutableDictionary> state = NSMutableDictionary::dictionaryWithCapacity(1);
    state->setObject(ns("2026-03-01"), ns("flightID"));
    Ref<NSDictionary> decoded = OpenedLink::dictionaryOfLink(url(carrying("stavrelo", "restoreState", state.get())).get());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(state.get()));

    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(1);
    array->addObject(ns("x"));
    const std::string notArchive = MailBackup::tempMailBackupFromData(NSData::dataWithBytes("plain", 5).get())
                                       ->getURLEncodedDataWithURLScheme("stavrelo", "restoreState");
    for (const std::string& text : {carrying("stavrelo", "restoreState", array.get()), notArchive,
                                    std::string("stavrelo://restoreState?*not*base64*"),
                                    std::string("stavrelo://restoreState")}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(OpenedLink::dictionaryOfLink(url(text).get()));
    }
}

}  // namespace
