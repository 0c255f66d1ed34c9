// The installed add-on record: its file, sizes of what lies on disk, update
// state against the catalogue, removal, queued downloads and its texts.
#include "pelindor/store/BaseInstalledAddon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/store/StoreTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/testing/BaseStringText.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own pool and store folders. The tests place files on disk, make or load a
// record, and compare its answers with the record file read back. Records outlive a test, so each
// test takes a unique key; with a reused key it would get the record an earlier test had already
// loaded.
class BaseInstalledAddonTest : public ::testing::Test {
protected:
    // A file of `size` bytes (sparse) under the maps folder.
    std::string sizedFile(const std::string& name, uintmax_t size)
    {
        // The file is created empty and then stretched, so a size of 10,000,000 costs no ten
        // million written bytes. Only the length matters to the record's totals.
        const std::string file = store.write("maps/" + name, "");
        fs::resize_file(file, size);
        return file;
    }
    // Keeps the files in the order given and does not check that they exist, so a test can also
    // pass a path where nothing lies.
    BaseArray* paths(const std::vector<std::string>& files)
    {
        auto* array = new (0) BaseArray();
        for (const std::string& file : files)
            array->addObject(baseString(file));
        return array;
    }
    // The record file as the base library reads it back.
    BaseDictionary* savedRecord(const std::string& key)
    {
        // Reads the file from disk, not the record in memory, so a check on the result proves that
        // the record was saved. The cast gives null when the file does not hold a dictionary.
        return dynamic_cast<BaseDictionary*>(
            BaseObject::objectWithContentsOfFile(BaseInstalledAddon::recordPathForKey(baseString(key)), nullptr));
    }
    static std::string member(BaseDictionary* record, const char* resource, const char* name)
    {
        auto* entry = dynamic_cast<BaseDictionary*>(record ? record->objectForCStringKey(resource) : nullptr);
        auto* value = dynamic_cast<BaseString*>(entry ? entry->objectForCStringKey(name) : nullptr);
        return value ? std::string(value->view()) : "<none>";
    }
    // Gives an empty list when any step down to "paths-cluster" fails, because the loop condition
    // tests the array before its count.
    static std::vector<std::string> cluster(BaseDictionary* record, const char* resource)
    {
        std::vector<std::string> items;
        auto* entry = dynamic_cast<BaseDictionary*>(record ? record->objectForCStringKey(resource) : nullptr);
        auto* array = dynamic_cast<BaseArray*>(entry ? entry->objectForCStringKey("paths-cluster") : nullptr);
        for (uint32_t i = 0; array && i < array->count(); ++i)
            items.push_back(textOf(static_cast<BaseString*>(array->objectAtIndex(i))));
        return items;
    }
    // A catalogue resource of the add-on.
    TableCatalog::Item resource(const std::string& key, const std::string& name, const std::string& hash)
    {
        // The catalogue's "size" is 100 for every resource whatever the test puts on disk, so an
        // expected total can only come out right when it is measured from the files.
        return {{"key", key}, {"name", name}, {"hash", hash}, {"size", "100"},
                {"path", "http://127.0.0.1:9/" + name}, {"timestamp", "1700000000"}};
    }

    // Declared before the folders and so destroyed after them: what the test autoreleases in this
    // pool is still held while the folders are torn down.
    BaseAutoreleasePool pool;
    StoreFolders store;
};

TEST_F(BaseInstalledAddonTest, LoadingDropsPathsThatAreGoneAndSavesTheRecordAgain)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    const std::string kept = store.write("maps/kept.hpk", std::string(1500, 'k'));
    // A folder counts its direct files, not what lies in its sub-folders.
    store.write("vac/LSGG/a.pdf", std::string(200, 'a'));
    store.write("vac/LSGG/b.pdf", std::string(300, 'b'));
    store.write("vac/LSGG/deeper/c.pdf", std::string(5000, 'c'));
    const std::string gone = store.path("maps/gone.hpk");
    // Four kinds of entry: one whose cluster loses one of two paths, one whose only path is gone,
    // one that names a folder, and one that is not a dictionary. The file must be written before
    // the key is first asked for, since that request loads the record.
    store.write("Installed resources/" + key + ".bir",
                "{\"" + key + ".a\": {\"name\": \"A\", \"hash\": \"aa\", \"paths-cluster\": [\"" + kept + "\", \"" +
                    gone + "\"]},"
                    "\"" + key + ".b\": {\"name\": \"B\", \"path\": \"" + gone + "\"},"
                    "\"" + key + ".c\": {\"name\": \"C\", \"path\": \"" + store.path("vac/LSGG") + "\"},"
                    "\"" + key + ".d\": \"not an entry\"}");

    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    ASSERT_NE(record, nullptr);
    // The second request must give the same object, or two holders of one key could save different
    // contents to the same file.
    EXPECT_EQ(BaseInstalledAddon::addonForKey(baseString(key)), record);
    // A key names its record's file: one that would name another is refused.
    for (const char* unsafe : {"", "..", "../maps/x", "a/b", "(null)"})
        EXPECT_EQ(BaseInstalledAddon::addonForKey(baseString(unsafe)), nullptr) << unsafe;
    // Only ".a" and ".c" survive loading: ".b" has no path left and ".d" is no dictionary.
    EXPECT_EQ(record->installedCount(), 2u);
    // The kept map gives 1500 bytes and the folder's direct files 200 + 300 = 500; the 5000 bytes
    // in "deeper" stay out.
    EXPECT_EQ(record->totalSize(), 1500u + 500u);

    BaseDictionary* saved = savedRecord(key);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(cluster(saved, (key + ".a").c_str()), std::vector<std::string> {kept});
    // Sizes are saved as text with six decimals, so 1500 bytes reads "1500.000000". Loading filled
    // this in, as the entry came without a size.
    EXPECT_EQ(member(saved, (key + ".a").c_str(), "size"), "1500.000000");
    EXPECT_EQ(saved->objectForCStringKey((key + ".b").c_str()), nullptr);
    EXPECT_EQ(member(saved, (key + ".c").c_str(), "size"), "500.000000");
    EXPECT_EQ(saved->objectForCStringKey((key + ".d").c_str()), nullptr);
}

TEST_F(BaseInstalledAddonTest, LegacyPropertyListRecordsBecomeRecordFiles)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.appcharts.");
    const std::string file = store.write("vac/x.pdf", "pdf");
    store.write("Installed resources/" + key + ".plist",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>" + key + ".x</key><dict><key>hash</key><string>0123</string><key>name</key>"
                "<string>X%20chart</string><key>path</key><string>" + file + "</string></dict>"
                "</dict></plist>\n");
    // Well-formed XML whose top value is an array, not a dictionary, so it cannot become a record.
    store.write("Installed resources/broken.plist", "<?xml version=\"1.0\"?><plist><array></array></plist>");
    store.write("Installed resources/notes.txt", "left alone");

    // Made before the conversion, so that the warning about the broken file is captured.
    CapturingDiagnostics diagnostics;
    EXPECT_TRUE(BaseInstalledAddon::convertLegacyRecords(baseString(store.path("Installed resources"))));

    EXPECT_NE(diagnostics.text(Diagnostics::Level::info, "pelindor.store")
                  .find("Warning, unable to read file at path " + store.path("Installed resources/broken.plist") + "\n"),
              std::string::npos)
        << diagnostics.text();
    EXPECT_FALSE(fs::exists(store.path("Installed resources/" + key + ".plist")));
    // A list that cannot be converted is deleted as well and leaves no ".bir" behind; the warning
    // is the one trace of it the test looks for.
    EXPECT_FALSE(fs::exists(store.path("Installed resources/broken.plist")));
    EXPECT_TRUE(fs::exists(store.path("Installed resources/notes.txt")));
    EXPECT_FALSE(fs::exists(store.path("Installed resources/broken.bir")));
    // The converted record is JSON text and loads as a record.
    EXPECT_EQ(StoreFolders::read(store.path("Installed resources/" + key + ".bir")).substr(0, 1), "{");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    EXPECT_EQ(record->installedCount(), 1u);
    // No catalogue files are loaded here, so no newer version is known and the installed resource
    // counts as 2, installed.
    EXPECT_EQ(record->resourceState(baseString(key + ".x")), 2);
    BaseArray* rows = record->resourceList();
    ASSERT_EQ(rows->count(), 1u);
    // Without catalogue files the rows come from the installed entries. The stored "X%20chart" is
    // unescaped for display.
    EXPECT_EQ(textOf(static_cast<BaseDictionary*>(rows->objectAtIndex(0))->stringForCStringKey("name", nullptr)),
              "X chart");
}

TEST_F(BaseInstalledAddonTest, TheCatalogueTellsUpdatesAndMissingResourcesAndTheTexts)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    // Three installed resources, 12,300,000 bytes between them.
    const char* digest = "0123456789abcdef0123456789abcdef";
    // All three start with the same lower-case digest. What sets them apart later is the hash the
    // catalogue gives for each one.
    const struct {
        const char* suffix;
        uintmax_t size;
        const char* installedHash;
    } installed[] = {{".a", 10000000, digest}, {".b", 2000000, digest}, {".c", 300000, digest}};
    for (const auto& entry : installed)
        ASSERT_TRUE(record->updateResource(baseString(key + entry.suffix), baseString(entry.suffix),
                                           paths({sizedFile(key + entry.suffix, entry.size)}),
                                           baseString(entry.installedHash), 1.5));
    // Before the catalogue is asked, no update is pending and something is installed, so the icon
    // is green.
    EXPECT_EQ(std::string(record->statusIcon()), "st_green.png");
    EXPECT_EQ(textOf(record->summaryText()), "");

    // The catalogue is filled only now, after the record was made, because the record asks it in
    // loadProductDetails and not when it is created.
    store.catalog.bundles[key] = {{"key", key}, {"name", "Alps"}};
    store.catalog.files[key] = {
        resource(key + ".a", "a.hpk", "0123456789ABCDEF0123456789ABCDEF"),  // the same digest, upper case
        resource(key + ".b", "b.hpk", "ffff"),                             // a newer file
        resource(key + ".c", "c.hpk", "eeee"),                             // a newer file
        resource(key + ".d", "d.hpk", "dddd"),                             // not installed
        resource(key + ".e", "e%20file.hpk", "eeee"),                      // not installed
    };
    // The recorder has to exist before the details are loaded. The next check expects exactly one
    // notification from the load.
    NotificationRecorder recorder({BaseInstalledAddon::kDidUpdateResourcesNotification});
    EXPECT_TRUE(record->loadProductDetails());
    EXPECT_EQ(recorder.seen, std::vector<std::string> {"BUNDLE_DID_UPDATE_RESOURCES key=" + key});
    EXPECT_EQ(textOf(record->productTitle()), "Alps");
    EXPECT_EQ(textOf(record->name()), "Alps");
    // Counts ".b" and ".c", whose hashes differ from the installed digest. ".a" differs in letter
    // case alone and is no update.
    EXPECT_EQ(record->updateCount(), 2u);
    // Counts ".d" and ".e", which the catalogue lists and the record does not hold. Missing
    // resources and updates are separate counts.
    EXPECT_EQ(record->missingCount(), 2u);

    const struct {
        const char* suffix;
        int state;
        const char* text;
        const char* icon;
    } states[] = {{".a", 2, "Installed", "st_green.png"},
                  {".b", 1, "Update available", "st_orange.png"},
                  {".d", 0, "Not installed", "st_gray.png"}};
    for (const auto& c : states) {
        EXPECT_EQ(record->resourceState(baseString(key + c.suffix)), c.state) << c.suffix;
        EXPECT_EQ(textOf(record->resourceStatusText(baseString(key + c.suffix))), c.text) << c.suffix;
        EXPECT_EQ(std::string(record->resourceStatusIcon(baseString(key + c.suffix))), c.icon) << c.suffix;
    }
    // Three of the five catalogue resources are installed, and 12,300,000 bytes show as 12.3 MB,
    // so a megabyte is 1,000,000 bytes here. The second line appears because updates are pending.
    EXPECT_EQ(textOf(record->statusText()), "installed files 3/5, 12.3 MB\n2 updates available");
    // A pending update outranks installed resources: the same record showed green before the
    // catalogue was loaded.
    EXPECT_EQ(std::string(record->statusIcon()), "st_orange.png");

    // Rows of the catalogue, sorted by their unescaped names.
    std::vector<std::string> rows;
    BaseArray* list = record->resourceList();
    for (uint32_t i = 0; i < list->count(); ++i) {
        auto* row = static_cast<BaseDictionary*>(list->objectAtIndex(i));
        rows.push_back(textOf(row->stringForCStringKey("name", nullptr)) + ":" +
                       std::to_string(row->intForCStringKey("state", -1)));
    }
    EXPECT_EQ(rows, (std::vector<std::string> {"a.hpk:2", "b.hpk:1", "c.hpk:1", "d.hpk:0", "e file.hpk:0"}));

    // The catalogue is asked once while product details are held.
    const int calls = store.catalog.calls;
    EXPECT_TRUE(record->loadProductDetails());
    // An unchanged call counter shows that the second load returned true from the details already
    // held.
    EXPECT_EQ(store.catalog.calls, calls);
    record->resetProductDetails();
    // The reset drops the product's details, so the title falls back to the error text.
    EXPECT_EQ(textOf(record->productTitle()), "Error - product details not found");
    // The reset drops the catalogue files too, and the answer is then an empty array, not null.
    EXPECT_EQ(record->catalogResources()->count(), 0u);
}

TEST_F(BaseInstalledAddonTest, AReplacedResourceKeepsTheTotalsUntilTheSizesAreRefreshed)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    ASSERT_TRUE(record->updateResource(baseString(key + ".a"), baseString("A"), paths({sizedFile("v1", 1000)}),
                                       baseString("11"), 1));
    ASSERT_TRUE(record->updateResource(baseString(key + ".b"), baseString("B"), paths({sizedFile("b", 10)}),
                                       baseString("22"), 1));
    // Installs ".a" a second time with a new file, hash and timestamp. The entry is replaced, so
    // the count stays at 2.
    ASSERT_TRUE(record->updateResource(baseString(key + ".a"), baseString("A"), paths({sizedFile("v2", 4000)}),
                                       baseString("33"), 2));
    EXPECT_EQ(record->installedCount(), 2u);
    // Still 1000 + 10: replacing ".a" leaves its old 1000 bytes in the total, although v2 has
    // 4000.
    EXPECT_EQ(record->totalSize(), 1010u);
    // The saved entry already carries the new hash and timestamp. Only the running total waits for
    // a refresh.
    EXPECT_EQ(member(savedRecord(key), (key + ".a").c_str(), "hash"), "33");
    EXPECT_EQ(member(savedRecord(key), (key + ".a").c_str(), "ts"), "2.000000");
    // Measures the files again, giving 4000 + 10 = 4010. The argument true asks for this without
    // saving the record.
    record->refreshSizes(true);
    EXPECT_EQ(record->totalSize(), 4010u);

    // Without any file in place nothing is saved.
    EXPECT_FALSE(record->updateResource(baseString(key + ".c"), baseString("C"), paths({store.path("maps/none")}),
                                        baseString("44"), 1));
    EXPECT_EQ(savedRecord(key)->objectForCStringKey((key + ".c").c_str()), nullptr);
}

TEST_F(BaseInstalledAddonTest, RemovingDeletesOnlyInsideTheStorageFoldersAndTellsBeforeAndAfter)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    TemporaryFolder outside("pelindor-outside");
    // Lies in a temporary folder of its own, apart from the store, and stands for a file that
    // removal must not touch.
    const std::string foreign = outside.file("precious.txt");
    TemporaryFolder::write(foreign, "keep me");
    const std::string map = sizedFile("m.hpk", 64);
    store.write("elevation/tiles/t.zr3", "tile");
    // The entry mixes a map file, a folder, a path that climbs out of the store through "..", and
    // a foreign file under "path". One removal meets all four.
    store.write("Installed resources/" + key + ".bir",
                "{\"" + key + ".a\": {\"name\": \"A\", \"hash\": \"aa\", \"paths-cluster\": [\"" + map + "\", \"" +
                    store.path("elevation/tiles") + "\", \"" + store.path("maps/../../") +
                    "\"], \"path\": \"" + foreign + "\"}}");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    store.catalog.files[key] = {resource(key + ".a", "a.hpk", "aa")};
    // The catalogue files must be known before the removal, or the resource could not turn up as
    // missing afterwards.
    record->loadProductDetails();
    EXPECT_EQ(record->missingCount(), 0u);

    NotificationRecorder recorder({BaseInstalledAddon::kWillRemoveResourcesNotification,
                                   BaseInstalledAddon::kDidRemoveResourcesNotification});
    CapturingDiagnostics diagnostics;
    // Returns true although some of the paths were left in place: what could not be deleted does
    // not keep the entry in the record.
    EXPECT_TRUE(record->removeResource(baseString(key + ".a"), false));
    const std::string output = diagnostics.text(Diagnostics::Level::info, "pelindor.store");

    EXPECT_FALSE(fs::exists(map));
    // A folder named by an entry is deleted with its contents, while its parent "elevation" stays.
    EXPECT_FALSE(fs::exists(store.path("elevation/tiles")));
    EXPECT_TRUE(fs::exists(store.path("elevation")));
    EXPECT_EQ(StoreFolders::read(foreign), "keep me");
    EXPECT_TRUE(fs::exists(store.path("maps")));
    // A path that resolves outside the storage folders is left alone.
    EXPECT_NE(output.find("Warning, unable to delete file at path " + store.path("maps/../../")), std::string::npos);
    const std::string data = " key=" + key + " resource-key=" + key + ".a";
    // Both notifications carry the add-on key and the resource key, and the "will" one comes
    // first, so a listener can react while the resource is still in place.
    EXPECT_EQ(recorder.seen, (std::vector<std::string> {"BUNDLE_WILL_REMOVE_RESOURCES" + data,
                                                         "BUNDLE_DID_REMOVE_RESOURCES" + data}));
    // The catalogue still lists the resource, so once removed it moves from installed to missing
    // and the count goes from 0 to 1.
    EXPECT_EQ(record->missingCount(), 1u);
    EXPECT_EQ(record->resourceState(baseString(key + ".a")), 0);
    EXPECT_EQ(savedRecord(key)->count(), 0u);
    // The entry is gone after the first removal, so a second one has nothing to remove and returns
    // false.
    EXPECT_FALSE(record->removeResource(baseString(key + ".a"), false));
}

TEST_F(BaseInstalledAddonTest, RemovingEverythingEmptiesTheRecord)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.dem_free.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    for (const char* suffix : {".a", ".b", ".c"})
        ASSERT_TRUE(record->updateResource(baseString(key + suffix), baseString(suffix),
                                           paths({sizedFile(key + suffix, 10)}), baseString("00"), 1));
    // Has to empty the record in memory, the saved file and the disk; the checks below look at
    // each in turn.
    EXPECT_TRUE(record->removeAllResources());
    EXPECT_EQ(record->installedCount(), 0u);
    EXPECT_FALSE(record->hasInstalledData());
    EXPECT_EQ(StoreFolders::read(store.path("Installed resources/" + key + ".bir")).find(".a"), std::string::npos);
    for (const char* suffix : {".a", ".b", ".c"})
        EXPECT_FALSE(fs::exists(store.path("maps/" + key + suffix)));
}

TEST_F(BaseInstalledAddonTest, QueuedDownloadsCountByTheKeyFollowedByADot)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    // With nothing installed and nothing queued, the summary begins with a line break before its
    // text.
    EXPECT_EQ(textOf(record->summaryText()), "\nNot installed");
    EXPECT_EQ(std::string(record->statusIcon()), "st_gray.png");

    // The first key shares the add-on's text but goes on with "2" where a "." is needed, so it
    // belongs to another add-on. The bare key counts too, which makes three of the four.
    const std::vector<std::string> itemKeys = {key + "2.x", key + ".x", key, key + ".y"};
    for (const std::string& itemKey : itemKeys) {
        auto* information = new (0) BaseDictionary();
        information->setObjectForCStringKey(baseString(itemKey), "key");
        BaseCurlDownloadQueue::sharedQueue()->enqueue(baseString("http://127.0.0.1:9/" + itemKey),
                                                      baseString(store.path("tmp/" + itemKey)), baseString("00"),
                                                      information, true);
    }
    BaseDictionary* downloads = record->downloadsInProgress();
    EXPECT_EQ(downloads->count(), 3u);
    EXPECT_EQ(downloads->objectForKey(baseString(key + "2.x")), nullptr);
    // Queued downloads take over the summary and the icon, which said "Not installed" and gray
    // before.
    EXPECT_EQ(textOf(record->summaryText()), "Downloading 3 items");
    EXPECT_EQ(std::string(record->statusIcon()), "ms_download.png");
    EXPECT_EQ(textOf(record->resourceStatusText(baseString(key + ".x"))), "Download in progress");
    EXPECT_EQ(std::string(record->resourceStatusIcon(baseString(key + ".y"))), "ms_download.png");
}

TEST_F(BaseInstalledAddonTest, MissingResourcesAreQueuedUnderTheAddonsName)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    store.catalog.bundles[key] = {{"key", key}, {"name", "Alps"}};
    // One file name lacks the product's name and the other already begins with it, to try both
    // ways of building the queued name.
    store.catalog.files[key] = {resource(key + ".a", "North%20part.hpk", "aa"),
                                resource(key + ".b", "Alps%20south.hpk", "bb")};
    ASSERT_TRUE(record->loadProductDetails());
    // Queues what loadProductDetails found missing, so the details must be loaded first.
    record->installMissingResources();
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    // Counts the whole shared queue, so an item left there by another test would break this check.
    ASSERT_EQ(queue->count(), 2u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < queue->count(); ++i) {
        auto* information = dynamic_cast<BaseDictionary*>(queue->itemAtIndex(i)->information());
        ASSERT_NE(information, nullptr);
        names.push_back(textOf(information->stringForCStringKey("name", nullptr)) + " | " +
                        textOf(information->stringForCStringKey("addon", nullptr)));
    }
    // Sorted because the order in which missing resources are queued is not part of what is
    // tested.
    std::sort(names.begin(), names.end());
    // "North%20part.hpk" is unescaped and gets "Alps " in front, while "Alps%20south.hpk" is only
    // unescaped, so the name does not appear twice. "addon" carries the add-on's key.
    EXPECT_EQ(names, (std::vector<std::string> {"Alps North part.hpk | " + key, "Alps south.hpk | " + key}));
    EXPECT_EQ(record->downloadsInProgress()->count(), 2u);
}

TEST_F(BaseInstalledAddonTest, AScreenThreadReadsTheRecordWhileResourcesAreInstalled)
{
    const std::string key = StoreFolders::uniqueKey("ch.quorvik.osm.");
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(key));
    store.catalog.bundles[key] = {{"key", key}, {"name", "Alps"}};
    // The catalogue's files are all in place before the second thread starts, since that thread
    // reads them while this one installs.
    for (int i = 0; i < 20; ++i)
        store.catalog.files[key].push_back(resource(key + "." + std::to_string(i), std::to_string(i), "aa"));
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i)
        files.push_back(sizedFile(key + std::to_string(i), 100));

    // Each round drops the details and fetches them again, so the update state is worked out anew
    // while the main thread changes the same record. The round's own pool releases its objects at
    // the end of the round.
    std::thread screen([record] {
        for (int round = 0; round < 20; ++round) {
            BaseAutoreleasePool pool;
            record->resetProductDetails();
            (void)record->loadProductDetails();
            (void)record->statusText();
            (void)record->resourceList();
        }
    });
    for (int i = 0; i < 20; ++i) {
        BaseAutoreleasePool pool;
        // The installed hash is "AA" where the catalogue says "aa", so the final update count also
        // depends on comparing without case.
        EXPECT_TRUE(record->updateResource(baseString(key + "." + std::to_string(i)), baseString("R"),
                                           paths({files[i]}), baseString("AA"), 1));
    }
    // The totals are checked only after the other thread has ended, when no reset can come in
    // between.
    screen.join();
    ASSERT_TRUE(record->loadProductDetails());
    EXPECT_EQ(record->installedCount(), 20u);
    EXPECT_EQ(record->missingCount(), 0u);
    EXPECT_EQ(record->updateCount(), 0u);
    // Twenty files of 100 bytes make 2000 bytes, shown as 2.0 KB.
    EXPECT_EQ(textOf(record->statusText()), "installed files 20/20, 2.0 KB");
}

} // namespace
