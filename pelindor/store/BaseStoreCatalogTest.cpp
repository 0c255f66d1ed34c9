/*
 * Runs the store catalogue client against a fake store server and checks both directions of the
 * traffic: the request path each call produces, and the dictionaries and arrays it makes of the
 * answers. The fixture tests share the server held in store_, while each gets its own catalogue
 * and autorelease pool. The last two tests need no server and feed parsed JSON or plain text
 * straight to the static helpers. Two tests change settings outside their own objects, the time
 * zone and the certificate file, and put them back before they end, because later tests depend on
 * them.
 */
#include "pelindor/store/BaseStoreCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "pelindor/services/ServicesConfiguration.h"
#include "pelindor/store/FakeStoreTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// MD5 of the fake's built-in 100,000-byte sample file (md5sum of what it serves).
constexpr const char* kSampleHash = "d4daff469aac4cf8a8f2c0e812ced852";

std::string field(const BaseDictionary* item, const char* key)
{
    // The item may be null, since itemWithKey passes on an unchecked dynamic_cast result, so the
    // lookup takes it as an argument instead of being called on it. A value that is not a string
    // reaches textOf as null, so a number under the key does not pass for its text.
    return textOf(dynamic_cast<BaseString*>(BaseDictionary::objectForCStringKey(item, key)));
}

// The item of the answer whose "key" is the key, or null.
BaseDictionary* itemWithKey(const BaseArray* items, const char* key)
{
    // A null list skips the loop and gives null, so a failed call and a missing key look the same
    // to the caller. With duplicate keys the first item wins.
    for (uint32_t i = 0; items && i < items->count(); ++i) {
        auto* item = dynamic_cast<BaseDictionary*>(items->objectAtIndex(i));
        if (field(item, "key") == key)
            return item;
    }
    return nullptr;
}

BaseDate* utc(int year, int month, int day, int hour, int minute)
{
    // The date belongs to the autorelease pool in force, so a caller needs one that outlives its
    // use of the date. The starting value does not matter, as year to second are all set next.
    BaseDate* date = BaseObject::autorelease(new BaseDate(0.0));
    date->setComponents(year, month, day, hour, minute, 0);
    return date;
}

// Gives each test a fresh catalogue pointed at the fake. The pool is declared first, so it exists
// when the catalogue's initialiser runs, and the catalogue is destroyed before it. Test mode set
// in one test therefore does not carry over to the next.
class BaseStoreCatalogTest : public FakeStoreTest {
protected:
    // The last request the fake received, without its Range part.
    static std::string lastPath()
    {
        // Works on a copy of the request list. The cut is made at the last space, so the path must
        // come before it; with no request yet the result is empty.
        const std::vector<std::string> requests = store_->requests();
        return requests.empty() ? "" : requests.back().substr(0, requests.back().rfind(' '));
    }

    BaseAutoreleasePool pool;
    BaseRef<BaseStoreCatalog> catalog = adoptRef(new BaseStoreCatalog(baseString(store_->catalogBaseURL())));
};

TEST_F(BaseStoreCatalogTest, EachCallAsksForItsPathWithTheUtcDayAndTheTestSuffixWhereItTakesOne)
{
    BaseArray* identifiers = BaseObject::autorelease(new BaseArray());
    identifiers->addObject(baseString("ch.quorvik.plx"));
    // Late on 7 April in UTC is already 8 April east of it; the tag stays the UTC day.
    const char* previousZone = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. After that
    // previousZone only tells whether TZ was set at all.
    const std::string savedZone = previousZone ? previousZone : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    // Kiritimati is 14 hours ahead of UTC, so 23:30 on 7 April is 13:30 on 8 April there. A tag
    // built from local time would read 2013-04-08 and fail the rows below.
    BaseDate* lateOnSeventh = utc(2013, 4, 7, 23, 30);

    // Rows with test mode on but no "/test" in the path pin down the calls that ignore the mode:
    // getSets, getBundleForKey and getBundlesForResource. A null date becomes the day 4001-01-01,
    // far enough ahead to take in every release.
    const struct {
        bool testMode;
        std::function<void()> call;
        const char* path;  // after the service base
    } cases[] = {
        {false, [&] { catalog->getSets(identifiers); }, "/getSets/ch.quorvik.plx"},
        {true, [&] { catalog->getSets(identifiers); }, "/getSets/ch.quorvik.plx"},
        {false, [&] { catalog->getSetContent(baseString("ch.quorvik.set.maps")); }, "/getSetContent/ch.quorvik.set.maps"},
        {true, [&] { catalog->getSetContent(baseString("ch.quorvik.set.maps")); },
         "/getSetContent/ch.quorvik.set.maps/test"},
        {false, [&] { catalog->getBundlesForCountry(baseString("CHE")); }, "/getBundlesForCountry/CHE"},
        {true, [&] { catalog->getBundlesForCountry(baseString("CHE")); }, "/getBundlesForCountry/CHE/test"},
        {true, [&] { catalog->getBundleForKey(baseString("ch.quorvik.osm.alps")); },
         "/getBundleForKey/ch.quorvik.osm.alps"},
        {false, [&] { catalog->getFilesForBundle(baseString("ch.quorvik.osm.alps"), nullptr); },
         "/getFilesForBundle/ch.quorvik.osm.alps/4001-01-01"},
        {false, [&] { catalog->getFilesForBundle(baseString("ch.quorvik.osm.alps"), lateOnSeventh); },
         "/getFilesForBundle/ch.quorvik.osm.alps/2013-04-07"},
        {true, [&] { catalog->getFilesForBundle(baseString("ch.quorvik.osm.alps"), lateOnSeventh); },
         "/getFilesForBundle/ch.quorvik.osm.alps/2013-04-07/test"},
        {true, [&] { catalog->getBundlesForResource(baseString("ch.quorvik.osm.alps.sheet1")); },
         "/getBundlesForResource/ch.quorvik.osm.alps.sheet1"},
    };
    for (const auto& c : cases) {
        // The mode is set for every row, so a false row after a true one also shows that the
        // suffix goes away again.
        catalog->setTestMode(c.testMode);
        c.call();
        // A failed EXPECT lets the loop go on, so the zone is still restored below. An ASSERT here
        // would return early and leave the changed zone to later tests.
        EXPECT_EQ(lastPath(), std::string(FakeStore::kServicePath) + c.path) << "test mode " << c.testMode;
    }
    // An unset TZ and an empty one are different states, so a variable that was not there is
    // removed instead of being set to empty text.
    if (previousZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Month and day are padded to two digits but the year is not padded to four, as 999-12-31 shows.
// The two April dates lie half an hour apart on either side of midnight UTC.
TEST_F(BaseStoreCatalogTest, DateTagsAreTheUtcCalendarDay)
{
    EXPECT_EQ(textOf(BaseStoreCatalog::dateTag(nullptr)), "4001-01-01");
    EXPECT_EQ(textOf(BaseStoreCatalog::dateTag(utc(2013, 4, 7, 23, 30))), "2013-04-07");
    EXPECT_EQ(textOf(BaseStoreCatalog::dateTag(utc(2013, 4, 8, 0, 0))), "2013-04-08");
    EXPECT_EQ(textOf(BaseStoreCatalog::dateTag(utc(999, 12, 31, 12, 0))), "999-12-31");
}

TEST_F(BaseStoreCatalogTest, AnswersComeNormalisedWithInfoMergedIntoTheirItems)
{
    BaseArray* identifiers = BaseObject::autorelease(new BaseArray());
    identifiers->addObject(baseString("ch.quorvik.plx"));
    BaseArray* sets = catalog->getSets(identifiers);
    ASSERT_EQ(sets->count(), 2u);
    BaseDictionary* terrain = itemWithKey(sets, "ch.quorvik.set.terrain");
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(field(terrain, "name"), "Terrain data");
    // The default of 0 differs from the expected 2, so a missing "order" fails here.
    EXPECT_EQ(terrain->intForCStringKey("order", 0), 2);
    // Once its members are merged into the item, the "info" text itself must be gone.
    EXPECT_EQ(terrain->objectForCStringKey("info"), nullptr);

    BaseDictionary* alps = catalog->getBundleForKey(baseString("ch.quorvik.osm.alps"));
    ASSERT_NE(alps, nullptr);
    EXPECT_EQ(field(alps, "name"), "Alps (synthetic)");
    EXPECT_EQ(field(alps, "extra"), "kept");
    EXPECT_EQ(field(alps, "package_credit"), "Synthetic data, not for navigation");
    EXPECT_EQ(alps->objectForCStringKey("info"), nullptr);
    // This client keeps a braceless "info"; one that does not parse goes.
    EXPECT_EQ(field(catalog->getBundleForKey(baseString("ch.quorvik.osm.braceless")), "info"), "plain words");
    // Dropping an unreadable "info" must not cost the item its other members, so "name" is checked
    // as well.
    BaseDictionary* invalid = catalog->getBundleForKey(baseString("ch.quorvik.osm.invalid"));
    ASSERT_NE(invalid, nullptr);
    EXPECT_EQ(invalid->objectForCStringKey("info"), nullptr);
    EXPECT_EQ(field(invalid, "name"), "Invalid");

    // Up to 7 April 2013 the first release of the sheet; the newest has another hash.
    BaseArray* files = catalog->getFilesForBundle(baseString("ch.quorvik.osm.alps"), utc(2013, 4, 7, 23, 30));
    BaseDictionary* sheet = itemWithKey(files, "ch.quorvik.osm.alps.sheet1");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(field(sheet, "hash"), kSampleHash);
    // The size is text in the answer, not a number; field would not accept a numeric value.
    EXPECT_EQ(field(sheet, "size"), "100000");
    EXPECT_EQ(field(sheet, "path"), store_->fileURL("range", "sample.bin"));
    BaseDictionary* north = itemWithKey(files, "ch.quorvik.osm.alps.north.sheet2");
    ASSERT_NE(north, nullptr);
    // The name is expected in its percent-encoded form, with %20 left as it is.
    EXPECT_EQ(field(north, "name"), "Alps%20north%20v2.hpk");
    EXPECT_EQ(field(north, "size"), "42");
    EXPECT_EQ(field(itemWithKey(catalog->getFilesForBundle(baseString("ch.quorvik.osm.alps"), nullptr),
                                "ch.quorvik.osm.alps.sheet1"),
                    "hash"),
              "00112233445566778899aabbccddeeff");

    // From here on getSetContent asks for the "/test" path, whose answer has to hold the test
    // bundle.
    catalog->setTestMode(true);
    EXPECT_NE(itemWithKey(catalog->getSetContent(baseString("ch.quorvik.set.maps")), "ch.quorvik.osm.test"), nullptr);
    // This sheet was also among the files of the alps bundle above, so both that bundle and
    // alps.north must be named as holders.
    BaseArray* holders = catalog->getBundlesForResource(baseString("ch.quorvik.osm.alps.north.sheet2"));
    ASSERT_NE(holders, nullptr);
    EXPECT_NE(itemWithKey(holders, "ch.quorvik.osm.alps"), nullptr);
    EXPECT_NE(itemWithKey(holders, "ch.quorvik.osm.alps.north"), nullptr);
}

// The add-on code reaches the same answers through its catalogue interface.
TEST_F(BaseStoreCatalogTest, AsTheAddonCatalogueItAnswersTheNewestFilesAndTheHoldingBundles)
{
    // A borrowed pointer to the fixture's catalogue, which stays the owner. filesForBundle takes
    // no date here and must give the same newest hash as getFilesForBundle with a null date.
    AddonCatalog* addons = catalog.get();
    EXPECT_EQ(field(addons->bundleForKey(baseString("ch.quorvik.osm.alps")), "name"), "Alps (synthetic)");
    EXPECT_EQ(field(itemWithKey(addons->filesForBundle(baseString("ch.quorvik.osm.alps")), "ch.quorvik.osm.alps.sheet1"),
                    "hash"),
              "00112233445566778899aabbccddeeff");
    BaseArray* holders = addons->bundlesForResource(baseString("ch.quorvik.osm.alps.north.sheet2"));
    ASSERT_NE(holders, nullptr);
    EXPECT_NE(itemWithKey(holders, "ch.quorvik.osm.alps.north"), nullptr);
    // A key the store does not know gives null, not an empty dictionary.
    EXPECT_EQ(addons->bundleForKey(baseString("ch.quorvik.osm.nowhere")), nullptr);
}

// Callers have to test for null after the other calls checked here, but may loop over the result
// of getSets without a check. Both server answers that cannot be used and a connection that fails
// must end this way.
TEST_F(BaseStoreCatalogTest, FailedCallsGiveNullAndGetSetsAnEmptyArray)
{
    // An error page, a cut JSON text, an empty body, an object where a list belongs.
    EXPECT_EQ(catalog->getBundleForKey(baseString("ch.quorvik.osm.unknown")), nullptr);
    EXPECT_EQ(catalog->getBundleForKey(baseString("ch.quorvik.osm.broken")), nullptr);
    EXPECT_EQ(catalog->getSetContent(baseString("ch.quorvik.set.empty")), nullptr);
    EXPECT_EQ(catalog->getSetContent(baseString("ch.quorvik.set.object")), nullptr);

    // Nobody listens at the port of a server that has gone.
    std::string closedBase;
    {
        // The address is copied out while the server runs, and the server is destroyed at the end
        // of the block, so its port is closed before the catalogue tries it.
        ScriptedHttpServer gone;
        closedBase = gone.url(FakeStore::kServicePath);
    }
    BaseRef<BaseStoreCatalog> unreachable = adoptRef(new BaseStoreCatalog(baseString(closedBase)));
    BaseArray* identifiers = BaseObject::autorelease(new BaseArray());
    identifiers->addObject(baseString("ch.quorvik.plx"));
    BaseArray* sets = unreachable->getSets(identifiers);
    // Null would be the wrong failure value here, and the next line calls a method on the result,
    // so the test stops if it is null.
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->count(), 0u);
    EXPECT_EQ(unreachable->getFilesForBundle(baseString("ch.quorvik.osm.alps"), nullptr), nullptr);
    EXPECT_EQ(unreachable->getBundlesForCountry(baseString("CHE")), nullptr);
}

TEST_F(BaseStoreCatalogTest, NoCallIsMadeUntilAHostIsSetAndTheCatalogueRunsOverVerifiedHttps)
{
    TemporaryDevice device;
    BaseRef<BaseUserDefaults> settings = adoptRef(new BaseUserDefaults(1));
    BaseRef<BaseStoreCatalog> configured = adoptRef(new BaseStoreCatalog(nullptr, settings.get()));
    // The fake is shared, so requests may already be recorded. Comparing the count before and
    // after shows that nothing was sent.
    const std::size_t before = store_->requests().size();
    EXPECT_EQ(configured->baseURL(), nullptr);
    EXPECT_EQ(configured->getBundleForKey(baseString("ch.quorvik.osm.alps")), nullptr);
    EXPECT_EQ(store_->requests().size(), before);

    // The fake's authority ("localhost:<port>") means HTTPS, its certificate checked.
    const std::string authority = store_->httpsBase().substr(std::string("https://").size());
    // The catalogue was built before this setting existed, so the next call passes only if the
    // host is looked up at call time and not fixed in the constructor.
    settings->setObjectForKey(baseString(authority), baseString(ServicesConfiguration::kStoreCatalogHostKey));
    ASSERT_NE(configured->getBundleForKey(baseString("ch.quorvik.osm.alps")), nullptr);
    EXPECT_EQ(textOf(configured->baseURL()), store_->catalogBaseURL());

    // A server whose certificate the trust file does not vouch for is refused.
    BaseCurlHttpRequest::setCertificateFile(baseString(device.root() + "/no-such-ca.pem"));
    // The certificate file is set through a static call, outside any one catalogue, so it has to
    // be put back below or later HTTPS calls would fail. The ASSERT above comes before the change
    // and cannot skip that step.
    BaseRef<BaseStoreCatalog> untrusted = adoptRef(new BaseStoreCatalog(baseString(store_->catalogBaseURL())));
    EXPECT_EQ(untrusted->getBundleForKey(baseString("ch.quorvik.osm.alps")), nullptr);
    BaseCurlHttpRequest::setCertificateFile(baseString(store_->caFile()));
}

// Members from "info" win over those of the item: name "a" with an info name of "b" ends as "b".
// Text counts as an object only with both braces, so "{words" is kept by this client while "{not
// json}" is dropped. Merging goes one level deep: an "info" found inside the merged text becomes
// the item's new "info" and must survive the removal of the old one. An "info" that is already a
// dictionary is left alone.
TEST(BaseStoreCatalogNormalisationTest, InfoIsMergedWhenItIsAnObjectTextAndOtherwiseKeptOrDropped)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* item;
        const char* baseResult;      // this client
        const char* platformResult;  // the platform client drops a braceless "info"
    } cases[] = {
        {R"({"name":"a","size":"1","info":"{\"name\":\"b\",\"size\":\"2\"}"})", R"({"name":"b","size":"2"})",
         R"({"name":"b","size":"2"})"},
        {R"({"name":"a","info":"words"})", R"({"name":"a","info":"words"})", R"({"name":"a"})"},
        {R"({"name":"a","info":"{words"})", R"({"name":"a","info":"{words"})", R"({"name":"a"})"},
        {R"({"name":"a","info":"{not json}"})", R"({"name":"a"})", R"({"name":"a"})"},
        {R"({"name":"a","info":"{}"})", R"({"name":"a"})", R"({"name":"a"})"},
        {R"({"name":"a","info":"{\"info\":\"{\\\"x\\\":1}\"}"})", R"({"name":"a","info":"{\"x\":1}"})",
         R"({"name":"a","info":"{\"x\":1}"})"},
        {R"({"name":"a","info":{"name":"b"}})", R"({"name":"a","info":{"name":"b"}})",
         R"({"name":"a","info":{"name":"b"}})"},
        {R"({"name":"a"})", R"({"name":"a"})", R"({"name":"a"})"},
    };
    for (const auto& c : cases) {
        for (bool platform : {false, true}) {
            // The item is parsed afresh for each client because normalizeItem changes it in place.
            auto* item = dynamic_cast<BaseDictionary*>(parseJson(baseString(c.item)));
            ASSERT_NE(item, nullptr) << c.item;
            BaseStoreCatalog::normalizeItem(item, platform);
            auto* expected = parseJson(baseString(platform ? c.platformResult : c.baseResult));
            EXPECT_TRUE(item->isEqual(expected)) << c.item << (platform ? " (platform)" : "");
        }
    }
    // An answer that is neither a list nor an object is no answer.
    EXPECT_EQ(BaseStoreCatalog::normalizeAnswer(parseJson(baseString("\"text\"")), false), nullptr);
    EXPECT_EQ(BaseStoreCatalog::normalizeAnswer(nullptr, false), nullptr);
    // In a list the dictionaries are normalised, while the number and the string stay in their
    // places unchanged.
    BaseObject* mixed = parseJson(baseString(R"([{"info":"{\"a\":1}"}, 3, "x"])"));
    EXPECT_TRUE(BaseStoreCatalog::normalizeAnswer(mixed, false)->isEqual(parseJson(baseString(R"([{"a":1}, 3, "x"])"))));
}

// The accepted rows use lower-case letters, digits, dots and underscores. Dots are refused only
// when they are the whole name, so "a..b" passes while "." and ".." do not. Separators, spaces,
// hyphens, percent signs, line breaks and the two UTF-8 bytes of an accented letter each spoil a
// name.
TEST(BaseStoreCatalogNormalisationTest, OnlyPlainKeysAndExtensionsMayNameAFile)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* text;
        bool safe;
    } cases[] = {
        {"ch.quorvik.osm.alps.sheet_1", true}, {"hpk", true}, {"3pk", true}, {"a..b", true},
        {"", false}, {".", false}, {"..", false}, {"../x", false}, {"a/b", false}, {"a\\b", false},
        {"a b", false}, {"a-b", false}, {"%2e%2e", false}, {"\xc3\xa9", false}, {"a\nb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseStoreCatalog::isSafeFileComponent(baseString(c.text)), c.safe) << c.text;
    EXPECT_FALSE(BaseStoreCatalog::isSafeFileComponent(nullptr));
}

}  // namespace
