#include "app/common/OpenedLink.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/testing/NSStringText.h"

namespace {

Ref<NSURL> url(const std::string& text)
{
    return NSURL::URLWithString(nsString(text).get());
}

Ref<NSData> archiveOf(const NSObject* value)
{
    Ref<NSError> error;
    return NSKeyedArchiver::archivedDataWithRootObject(value, &error);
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
    state->setObject(nsString("2026-03-01"), nsString("flightID"));
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(1);
    array->addObject(nsString("x"));
    // What the link codec reads out of each link; a link it cannot read gives nil.
    const std::map<std::string, Ref<NSData>> payloads = {
        {"stavrelo://restoreState?state", archiveOf(state.get())},
        {"stavrelo://restoreState?array", archiveOf(array.get())},
        {"stavrelo://restoreState?plain", NSData::dataWithBytes("plain", 5)},
    };
    const OpenedLink::PayloadReader reader = [&payloads](const NSURL* link) {
        auto found = payloads.find(link->absoluteString()->text());
        return found == payloads.end() ? Ref<NSData>() : found->second;
    };

    Ref<NSDictionary> decoded = OpenedLink::dictionaryOfLink(url("stavrelo://restoreState?state").get(), reader);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(state.get()));
    for (const char* text : {"stavrelo://restoreState?array", "stavrelo://restoreState?plain",
                             "stavrelo://restoreState?unknown"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(OpenedLink::dictionaryOfLink(url(text).get(), reader));
    }
    EXPECT_FALSE(OpenedLink::dictionaryOfLink(url("stavrelo://restoreState?state").get(), nullptr))
        << "without the codec nothing decodes";
    EXPECT_FALSE(OpenedLink::dictionaryOfLink(nullptr, reader));
}

}  // namespace
