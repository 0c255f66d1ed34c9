/*
 * Checks the catalogue object in three groups: the static text and date helpers, the folder of the
 * shared object, and the calls and records of an object built on a fake store. The last group uses
 * a fixture that gives each test its own device, records folder and catalogue, so the shared
 * object stays out of it. What was registered is read back from the plist on disk and not through
 * the catalogue, which checks the stored form itself.
 */
#include "app/store/MapStoreCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pelindor/store/BaseStoreCatalog.h"
#include "pelindor/store/FakeStoreTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseRef.h"
#include "qlx/testing/BaseStringText.h"

namespace {

Ref<NSDictionary> item(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    Ref<NSMutableDictionary> dictionary = NSMutableDictionary::dictionaryWithCapacity(fields.size());
    for (const auto& [key, value] : fields)
        dictionary->setObject(nsString(value), nsString(key));
    return dictionary;
}

std::string textIn(const NSDictionary* dictionary, const char* key)
{
    auto* value = dictionary ? dynamic_cast<NSString*>(dictionary->objectForKey(nsString(key).get()).get()) : nullptr;
    return value ? value->text() : "<none>";
}

TEST(MapStoreCatalogTextTest, SizesAreWrittenInTheUnitOfTheirRange)
{
    // The cases sit on both sides of each unit's limit. One byte below the limit still uses the
    // smaller unit and rounds up to 1024.0.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {1610612736, "1.5 GB"},
        {1610612736 + 1048575, "1.5 GB"},  // whole megabytes only
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapStoreCatalog::humanReadableFileSize(c.bytes)->text(), c.text) << c.bytes;
    EXPECT_EQ(MapStoreCatalog::humanReadableFileSizeFromNumber(NSNumber::numberWithLongLong(1048576).get())->text(),
              "1.0 MB");
}

TEST(MapStoreCatalogTextTest, ARowNamesTheResourceWithoutEscapesNorExtensionBesideItsSize)
{
    // One table serves both functions: the text shows the size after rounding, the bytes show what
    // was really scanned. The 12 of "12x" would be lost in "0.0 KB" otherwise.
    const struct {
        const char* name;
        const char* size;
        const char* text;
        long long bytes;
    } cases[] = {
        {"Alps%20sheet%201.hpk", "1048576", "Alps sheet 1 (1.0 MB)", 1048576},
        {"Z%C3%BCrich.v2.epk", "  2048 bytes", "Z\xc3\xbcrich.v2 (2.0 KB)", 2048},
        {"noextension", "12x", "noextension (0.0 KB)", 12},
        {"Empty.db", "unknown", "Empty (0.0 KB)", 0},
        {"Empty.db", "", "Empty (0.0 KB)", 0},
    };
    for (const auto& c : cases) {
        Ref<NSDictionary> resource = item({{"name", c.name}, {"size", c.size}});
        EXPECT_EQ(MapStoreCatalog::nameSizeDescriptionForResource(resource.get())->text(), c.text) << c.name;
        EXPECT_EQ(MapStoreCatalog::sizeFromResource(resource.get()), c.bytes) << c.size;
    }
    // An item with no "size" at all also counts as 0.
    EXPECT_EQ(MapStoreCatalog::sizeFromResource(item({{"name", "x"}}).get()), 0);
}

TEST(MapStoreCatalogTextTest, DateTagsGoToTheUtcDayAndBackToItsLastMinute)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(MapStoreCatalog::dateTagForDate(nullptr)->text(), "4001-01-01");
    // 7 April 2013, 23:30 UTC.
    EXPECT_EQ(MapStoreCatalog::dateTagForDate(NSDate::dateWithTimeIntervalSince1970(1365377400).get())->text(),
              "2013-04-07");

    // 1365379140 is 1365292800, the start of 7 April 2013 UTC, plus 86340 seconds, which is 23
    // hours and 59 minutes. The padded and unpadded tags must agree on it.
    const struct {
        const char* tag;
        double seconds;
    } cases[] = {
        {"2013-04-07", 1365379140},  // 23:59:00 UTC
        {"2013-4-7", 1365379140},
        {"2013-04", BaseDate::kDistantPastSeconds},
        {"2013-04-07-1", BaseDate::kDistantPastSeconds},
        {"", BaseDate::kDistantPastSeconds},
        {"2012-02-30", 1330646340},  // carried over into 1 March
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapStoreCatalog::dateForDateTag(nsString(c.tag).get())->timeIntervalSince1970(), c.seconds) << c.tag;
    EXPECT_EQ(MapStoreCatalog::dateForDateTag(nullptr), nullptr);
}

// The shared object resolves its folder once per process, so the temporary device and the old
// record must be in place before the first call. A test that used the shared object earlier in the
// same process would fix another folder.
TEST(MapStoreCatalogFolderTest, TheRecordsMoveOutOfTheCachesIntoThePrivateFolderOnce)
{
    TemporaryDevice device;
    // A record left in the caches by an earlier version comes along.
    TemporaryDevice::writeFile(device.home() + "/Library/Caches/Installed resources/ch.quorvik.osm.alps.plist",
                               "<plist><dict/></plist>");
    const std::string folder = MapStoreCatalog::installedResourcesPath()->text();
    EXPECT_EQ(folder, device.home() + "/Library/Private Documents/Installed resources");
    // The record must be at the new place and the old folder gone, which tells a move from a copy.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/ch.quorvik.osm.alps.plist"));
    EXPECT_FALSE(std::filesystem::exists(device.home() + "/Library/Caches/Installed resources"));
    EXPECT_EQ(MapStoreCatalog::sharedController()->recordsFolder()->text(), folder);
}

// The members depend on their order: records is made from device, so device must be declared
// first. catalog_ comes last and is destroyed before both.
class MapStoreCatalogTest : public FakeStoreTest {
protected:
    MapStoreCatalog* catalog()
    {
        // Made on the first call and then kept, so repeated calls in one test use the same object.
        // The local service reference ends with this block; the catalogue lives on through the
        // reference its constructor retained.
        if (!catalog_) {
            BaseAutoreleasePool pool;
            auto service = adoptRef(new BaseStoreCatalog(baseString(store_->catalogBaseURL()), nullptr, true));
            catalog_ = Ref<MapStoreCatalog>(new MapStoreCatalog(service.get(), nsString(records)));
        }
        return catalog_.get();
    }
    Ref<NSDictionary> record(const std::string& bundle)
    {
        // Null when the file is missing or holds no dictionary. The Ref is built within the same
        // full expression, while the temporary result still keeps the parsed object alive.
        Ref<NSData> data = NSData::dataWithContentsOfFile(records + "/" + bundle + ".plist", nullptr);
        return data ? Ref<NSDictionary>(dynamic_cast<NSDictionary*>(
                          NSPropertyListSerialization::propertyListWithData(data.get(), nullptr).get()))
                    : nullptr;
    }

    TemporaryDevice device;
    const std::string records = [this] {
        std::filesystem::create_directories(device.root() + "/Installed resources");
        return device.root() + "/Installed resources";
    }();
    Ref<MapStoreCatalog> catalog_;
};

TEST_F(MapStoreCatalogTest, AResourceBelongsToTheFirstBundleOfTheAnswerThatBeginsItsKey)
{
    // Both "ch.quorvik.osm.alps" and "ch.quorvik.osm.alps.north" begin the key;
    // the service lists the shorter first, and the first one wins.
    Ref<NSString> bundle = catalog()->bundleForResource(nsString("ch.quorvik.osm.alps.north.sheet2").get());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->text(), "ch.quorvik.osm.alps");
    // No bundle list comes back for this key, so the search ends with nil instead of walking a
    // null array.
    EXPECT_FALSE(catalog()->bundleForResource(nsString("ch.quorvik.osm.nowhere.x").get()));
}

TEST_F(MapStoreCatalogTest, RegisteringWritesOnePathOrACluster)
{
    // Two paths take the "paths-cluster" branch, so "path" must be absent from the entry.
    Ref<NSMutableArray> two = NSMutableArray::arrayWithCapacity(2);
    two->addObject(nsString("/maps/a"));
    two->addObject(nsString("/charts/a"));
    ASSERT_TRUE(catalog()->registerResource(nsString("ch.quorvik.osm.alps.sheet1").get(), nsString("abc").get(), two.get(),
                                            nsString("Alps%20sheet%201.hpk").get()));
    Ref<NSDictionary> written = record("ch.quorvik.osm.alps");
    ASSERT_TRUE(written);
    auto* entry = dynamic_cast<NSDictionary*>(written->objectForKey(nsString("ch.quorvik.osm.alps.sheet1").get()).get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(textIn(entry, "hash"), "abc");
    // The name is recorded as given, with its percent escapes; they are removed only when a row's
    // text is made.
    EXPECT_EQ(textIn(entry, "name"), "Alps%20sheet%201.hpk");
    EXPECT_EQ(textIn(entry, "path"), "<none>");
    EXPECT_TRUE(entry->objectForKey(nsString("paths-cluster").get())->isEqual(two.get()));

    // Again with one path: "path" alone; another resource of the bundle joins the record.
    Ref<NSMutableArray> one = NSMutableArray::arrayWithCapacity(1);
    one->addObject(nsString("/maps/b"));
    ASSERT_TRUE(catalog()->registerResource(nsString("ch.quorvik.osm.alps.sheet1").get(), nsString("def").get(), one.get(),
                                            nsString("Alps%20sheet%201.hpk").get()));
    // A null path list is accepted and still records the resource. Its key also begins with
    // "ch.quorvik.osm.alps", so it lands in the same file as sheet1.
    ASSERT_TRUE(catalog()->registerResource(nsString("ch.quorvik.osm.alps.north.sheet2").get(), nsString("123").get(), nullptr,
                                            nsString("Alps%20north.hpk").get()));
    written = record("ch.quorvik.osm.alps");
    ASSERT_TRUE(written);
    // Two and not three: the second registration of sheet1 replaced the first, and north.sheet2
    // was added beside it.
    EXPECT_EQ(written->count(), 2u) << TemporaryDevice::readFile(records + "/ch.quorvik.osm.alps.plist");
    // The earlier pointer was borrowed from the previous record, which the assignment to written
    // has let go, so the entry is looked up again.
    entry = dynamic_cast<NSDictionary*>(written->objectForKey(nsString("ch.quorvik.osm.alps.sheet1").get()).get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(textIn(entry, "hash"), "def");
    EXPECT_EQ(textIn(entry, "path"), "/maps/b");
    EXPECT_FALSE(entry->objectForKey(nsString("paths-cluster").get()));
    auto* pathless =
        dynamic_cast<NSDictionary*>(written->objectForKey(nsString("ch.quorvik.osm.alps.north.sheet2").get()).get());
    ASSERT_NE(pathless, nullptr);
    // Just "hash" and "name": without paths neither path key is written.
    EXPECT_EQ(pathless->count(), 2u);
}

TEST_F(MapStoreCatalogTest, AResourceWithoutABundleIsLoggedAndNotRecorded)
{
    // Must exist before the call so that the log line is captured.
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(catalog()->registerResource(nsString("ch.quorvik.osm.nowhere.x").get(), nsString("abc").get(), nullptr,
                                             nsString("x.hpk").get()));
    EXPECT_NE(diagnostics.text().find("ch.quorvik.osm.nowhere.x"), std::string::npos) << diagnostics.text();
    // The refusal comes before a record path is built, so not even an empty plist is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(records));
}

TEST_F(MapStoreCatalogTest, TheCallsAnswerPlatformValuesWithThePlatformRuleForInfo)
{
    Ref<NSMutableDictionary> alps = catalog()->getBundleForKey(nsString("ch.quorvik.osm.alps").get());
    ASSERT_TRUE(alps);
    EXPECT_EQ(textIn(alps.get(), "name"), "Alps (synthetic)");
    // A mutable copy: the caller may change it.
    alps->setObject(nsString("changed"), nsString("name"));
    // The "info" of this bundle does not reach the platform value, yet the rest of the item does:
    // one unusable field does not cost the caller the bundle.
    Ref<NSMutableDictionary> braceless = catalog()->getBundleForKey(nsString("ch.quorvik.osm.braceless").get());
    ASSERT_TRUE(braceless);
    EXPECT_EQ(textIn(braceless.get(), "info"), "<none>");
    EXPECT_EQ(textIn(braceless.get(), "name"), "Braceless");
    // A bundle that cannot be answered is nil, and so is the list of bundles for an unknown
    // resource. Only the file list below turns nothing into an empty array.
    EXPECT_FALSE(catalog()->getBundleForKey(nsString("ch.quorvik.osm.broken").get()));
    EXPECT_FALSE(catalog()->getBundlesForResource(nsString("ch.quorvik.osm.nowhere.x").get()));

    Ref<NSArray> files = catalog()->getFilesForBundle(nsString("ch.quorvik.osm.braceless").get(), nullptr);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->count(), 1u);
    EXPECT_EQ(textIn(dynamic_cast<NSDictionary*>(files->objectAtIndex(0).get()), "info"), "<none>");
    // Nothing came: an empty list, not nil.
    Ref<NSArray> none = catalog()->getFilesForBundle(nsString("ch.quorvik.osm.nowhere").get(),
                                                     NSDate::dateWithTimeIntervalSince1970(1365377400).get());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
}

}  // namespace
