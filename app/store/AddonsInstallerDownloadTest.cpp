// Installing downloaded add-on files by their extension, from the download
// queue's "DOWNLOAD_COMPLETE" to the add-on's record, and announcing the
// files the synchronisation brings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/store/AddonsInstaller.h"
#include "pelindor/briefing/BriefingReruduzi.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "pelindor/store/PackageTestSupport.h"
#include "pelindor/store/StoreTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/ShellCommand.h"
#include "qlx/client/BaseCurlDownloadQueue.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/testing/DatabaseFile.h"

namespace {

namespace fs = std::filesystem;

// The fixture's recorder listens for these names, and several tests compare its list with an exact
// expectation. Adding a name here therefore tightens those tests: one extra message on a path that
// expects none, or exactly one, makes them fail.
const std::vector<const char*> kWatched = {
    "MAP_MANAGER_NEW_MAP_AVAILABLE", "mdb_loaded_unload_all_sources", "mdb_loaded_reload_all_sources",
    "3D_MANAGER_NEW_PACKAGE_AVAILABLE", "PATH_DID_CHANGE", "MAP_MANAGER_RELOAD_MAPS",
    "_show_user_alert_notification"};

// The fixed front part of a recorded alert: the notification's name, a space, then the message
// entry up to the file name. A test appends the file name and the closing sentence, or compares
// the front part alone when the file name does not matter.
const char kAlert[] =
    "_show_user_alert_notification _user_alert_message=An error occured while trying to install this file ";

// The sqlite3 tool's answer to a query on a database file, without the final new line.
std::string sqlite(const std::string& database, const std::string& query)
{
    // Both arguments are placed between single quotes for the shell, so neither may contain one.
    // The tool's error text is dropped, so a missing table or an unreadable file gives an empty
    // answer, which matches neither "100" nor "200" in the comparisons.
    std::string output = ShellCommand::outputOf("sqlite3 '" + database + "' '" + query + "' 2>/dev/null");
    // The emptiness test has to come first, because back() on an empty string is undefined.
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Gives each test its own storage folders and a recorder of the watched notifications around the
// one shared installer. A test enters either through install(), which calls the installer directly
// and shows its result, or through completeDownload(), which goes by the queue and the
// notification and so also shows what becomes of the queue item. Both turn the main loop once
// afterwards, so that recorder.seen is complete when the test reads it.
class AddonsInstallerDownloadTest : public ::testing::Test {
protected:
    // The installer observes its notifications only once it has been created, so it is created
    // here; otherwise a test that merely posts one could find nobody listening. The members are
    // constructed before this body runs, so the pool and the folders already exist.
    AddonsInstallerDownloadTest() { (void)AddonsInstaller::sharedInstaller(); }

    // A downloaded file in the temporary folder.
    std::string download(const std::string& name, const std::string& bytes) { return store.write("tmp/" + name, bytes); }
    // The information the add-on manager keeps with a queued resource.
    static BaseDictionary* information(const std::string& key, const std::string& addon, const std::string& hash)
    {
        // An empty hash or add-on leaves its entry out altogether instead of storing an empty
        // text, which lets a test describe a queued resource that names no add-on.
        TableCatalog::Item members = {{"key", key}, {"name", "Resource " + key}, {"timestamp", "1700000000"}};
        if (!hash.empty())
            members["hash"] = hash;
        if (!addon.empty())
            members["addon"] = addon;
        return TableCatalog::item(members);
    }
    bool install(const std::string& path, BaseDictionary* info)
    {
        // The result is kept before the loop turns, because a failure's alert is delivered later
        // than the return value. Without the turn, a test would find no alert in recorder.seen.
        const bool installed = AddonsInstaller::sharedInstaller()->installDownloadedFile(baseString(path), info);
        BaseEventLoop::mainLoop()->runOnce();  // the alert goes through the loop
        return installed;
    }
    // Queues the file as the download queue would have, then tells the
    // installer it is complete.
    void completeDownload(const std::string& path, BaseDictionary* info)
    {
        BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
        // The file already lies at the destination path given here, so nothing needs to be
        // fetched; the queue only has to hold an item for the installer to look up and, on
        // success, remove.
        queue->enqueue(baseString("http://127.0.0.1:9/" + fs::path(path).filename().string()), baseString(path),
                       baseString("00"), info, true);
        auto* data = new (0) BaseDictionary();
        // The notification names the item by its zero-based position. The new item is the last
        // one, so with one item in the queue the index is 0, and items left from earlier failures
        // do not shift it to the wrong one.
        data->setObjectForKey(new (0) BaseNumber(static_cast<int>(queue->count() - 1)), &kQueueIndexKey);
        NotificationCenter::defaultCenter()->postNotification(&kDownloadCompleteNotification, data, queue, nullptr);
        BaseEventLoop::mainLoop()->runOnce();
    }
    // A database with a bake timestamp and a marker of its origin.
    std::string database(const std::string& name, long long bake, const std::string& origin)
    {
        const std::string path = store.path(name);
        fs::create_directories(fs::path(path).parent_path());
        // The statements below create their tables unconditionally and would fail on a file that
        // already has them. The replacement test rebuilds the same three databases for each of its
        // cases, so the old file must go first. The folder is made beforehand because SQLite
        // creates a file but not its parent folders.
        fs::remove(path);
        // The origin is placed between single quotes in the statement, so it must not contain one.
        // The bake table gets a single row, which makes its timestamp also that of the last row.
        const std::string sql = "CREATE TABLE bake (timestamp INTEGER); INSERT INTO bake VALUES (" +
                                std::to_string(bake) + "); CREATE TABLE origin (name TEXT); INSERT INTO origin VALUES ('" +
                                origin + "');";
        EXPECT_TRUE(runSQL(path, sql)) << path;
        return path;
    }
    // Reads the paths from the record in memory, not from the saved file. A missing resource, or
    // an entry of another type, turns into a null pointer along the casts and ends as an empty
    // list, so a comparison fails cleanly instead of crashing.
    static std::vector<std::string> recordedPaths(BaseInstalledAddon* record, const std::string& resourceKey)
    {
        std::vector<std::string> paths;
        // The lock is held until the function returns, as the entry and its array are still read
        // from the record's content in the loop.
        BaseCollectionLocker locker(record);
        auto* entry = dynamic_cast<BaseDictionary*>(record->content()->objectForCStringKey(resourceKey.c_str()));
        auto* cluster = dynamic_cast<BaseArray*>(entry ? entry->objectForCStringKey("paths-cluster") : nullptr);
        for (uint32_t i = 0; cluster && i < cluster->count(); ++i)
            paths.push_back(textOf(static_cast<BaseString*>(cluster->objectAtIndex(i))));
        return paths;
    }

    // Members are destroyed in reverse order: first the recorder, then the folders, and the pool
    // last. Pool-owned objects made during a test thus stay valid until the other two are gone, so
    // the pool must remain the first member.
    BaseAutoreleasePool pool;
    StoreFolders store;
    NotificationRecorder recorder {kWatched};
};

TEST_F(AddonsInstallerDownloadTest, AMapPackageReplacesItsNamesakeAndIsRecordedWithItsHash)
{
    const std::string addon = StoreFolders::uniqueKey("ch.quorvik.osm.");
    const std::string resource = addon + ".north";
    store.write("maps/" + resource + ".hpk", "the old map");
    const std::string file = download(resource + ".hpk", std::string(70000, 'm') + "new map");
    // The digest is taken before the installation, since success removes the downloaded file. The
    // same value is later expected of the installed map and in the saved record.
    const std::string hash = md5sum(file);

    completeDownload(file, information(resource, addon, hash));

    const std::string destination = store.path("maps/" + resource + ".hpk");
    EXPECT_FALSE(fs::exists(file));
    // The first 70000 bytes are filler, so the text after them shows that the whole file arrived
    // and that the old map's content is gone. With the 7 bytes of "new map" this gives the
    // recorded size of 70007.
    EXPECT_EQ(StoreFolders::read(destination).substr(70000), "new map");
    EXPECT_EQ(recorder.seen, std::vector<std::string> {"MAP_MANAGER_NEW_MAP_AVAILABLE path=" + destination});
    EXPECT_EQ(BaseCurlDownloadQueue::sharedQueue()->count(), 0u);
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(addon));
    EXPECT_EQ(recordedPaths(record, resource), std::vector<std::string> {destination});
    EXPECT_EQ(md5sum(destination), hash);
    // The saved record holds the same hash.
    const std::string saved = StoreFolders::read(store.path("Installed resources/" + addon + ".bir"));
    EXPECT_NE(saved.find(hash), std::string::npos);
    EXPECT_EQ(record->totalSize(), 70007u);
    EXPECT_EQ(record->resourceState(baseString(resource)), 2);
}

TEST_F(AddonsInstallerDownloadTest, ADatabaseReplacesTheOneItsAddonKeyNames)
{
    // The add-on key, not the file name, chooses the database. A key with both "airspaces" and
    // "waypoints" goes to the waypoints, so that word takes precedence; "charts_eu" names none of
    // the three and fails although its file is a proper database.
    const struct {
        const char* addonFamily;
        const char* installedAs;  // null: failure
        bool sqlite;
    } cases[] = {
        {"ch.quorvik.database.waypoints_eu.", "waypoints/waypoints.db", true},
        {"ch.quorvik.database.airspaces_eu.", "airspaces/airspaces.db", true},
        {"ch.quorvik.database.obstacles_eu.", "obstacles/obstacles.db", true},
        {"ch.quorvik.database.airspaces.waypoints.", "waypoints/waypoints.db", true},
        {"ch.quorvik.database.charts_eu.", nullptr, true},
        // Not a database: the installed one stays.
        {"ch.quorvik.database.waypoints_ch.", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addonFamily);
        // All three databases start each case with timestamp 100 and origin "old", so a
        // replacement made by the previous case cannot pass for one made by this case.
        for (const char* name : {"waypoints/waypoints.db", "airspaces/airspaces.db", "obstacles/obstacles.db"})
            database(name, 100, "old");
        const std::string addon = StoreFolders::uniqueKey(c.addonFamily);
        const std::string file = store.path("tmp/" + addon + ".x.db");
        if (c.sqlite)
            database("tmp/" + addon + ".x.db", 200, "new");
        else
            store.write("tmp/" + addon + ".x.db", "not a database at all");
        recorder.seen.clear();

        EXPECT_EQ(install(file, information(addon + ".x", addon, "ab")), c.installedAs != nullptr);

        // An assertion that stops the test, because the next lines index the list. The unload and
        // reload messages are expected for failures too: sources that were unloaded must be loaded
        // again even when the old database stays.
        ASSERT_GE(recorder.seen.size(), 2u);
        EXPECT_EQ(recorder.seen[0], "mdb_loaded_unload_all_sources");
        EXPECT_EQ(recorder.seen[1], "mdb_loaded_reload_all_sources");
        // Looking at all three files also catches a copy that landed on the wrong one. For
        // "waypoints_eu" only waypoints.db may answer 200 and "new"; the other two must still
        // answer 100 and "old".
        for (const char* name : {"waypoints/waypoints.db", "airspaces/airspaces.db", "obstacles/obstacles.db"}) {
            const bool replaced = c.installedAs && std::string(c.installedAs) == name;
            EXPECT_EQ(sqlite(store.path(name), "SELECT timestamp FROM bake"), replaced ? "200" : "100") << name;
            EXPECT_EQ(sqlite(store.path(name), "SELECT name FROM origin"), replaced ? "new" : "old") << name;
        }
        // Success consumes the download, while failure leaves it in place for another attempt.
        EXPECT_EQ(fs::exists(file), c.installedAs == nullptr);
        if (!c.installedAs) {
            // On failure the alert is the third message, after the unload and reload pair, and no
            // add-on record is written.
            ASSERT_EQ(recorder.seen.size(), 3u);
            EXPECT_EQ(recorder.seen[2], kAlert + addon + ".x.db. Please reboot your device and try again.");
            EXPECT_FALSE(fs::exists(store.path("Installed resources/" + addon + ".bir")));
        }
        // No staging file is left beside the databases.
        for (const char* folder : {"waypoints", "airspaces", "obstacles"})
            for (const auto& entry : fs::directory_iterator(store.path(folder)))
                EXPECT_EQ(entry.path().extension(), ".db") << entry.path();
    }
}

TEST_F(AddonsInstallerDownloadTest, TerrainPackagesAreUnpackedAndAnEmptyOneIsKeptForAnotherTry)
{
    const std::string addon = StoreFolders::uniqueKey("ch.quorvik.dem_free.");
    PackageWriter elevation("ALPS", "N46E007");
    elevation.addFile("N46", "E007.zr3", "heights");
    elevation.addFile("", "ALPS.idx", "index");
    const std::string epk = download(addon + ".a.epk", elevation.bytes());
    EXPECT_TRUE(install(epk, information(addon + ".a", addon, "aa")));
    // The first argument of addFile is the folder below the destination, and an empty one puts the
    // file directly into it. The tree has three entries because it lists the folder N46, but the
    // record below has only two paths: those of the written files.
    EXPECT_EQ(treeBelow(store.path("elevation")), (std::set<std::string> {"N46", "N46/E007.zr3", "ALPS.idx"}));
    EXPECT_FALSE(fs::exists(epk));
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(addon));
    EXPECT_EQ(recordedPaths(record, addon + ".a").size(), 2u);
    // The sizes of the unpacked contents are added up: 7 bytes for "heights" and 5 for "index"
    // make 12, whatever the size of the package file.
    EXPECT_EQ(record->totalSize(), 12u);

    const std::string addon3D = StoreFolders::uniqueKey("ch.quorvik.3d.");
    PackageWriter relief("ALPS3D", "S1");
    relief.addFile("", "relief.zr3", "3d");
    const std::string threeD = download(addon3D + ".r.3pk", relief.bytes());
    recorder.seen.clear();
    EXPECT_TRUE(install(threeD, information(addon3D + ".r", addon3D, "bb")));
    EXPECT_EQ(treeBelow(store.path("3d")), std::set<std::string> {"relief.zr3"});
    EXPECT_EQ(recorder.seen, std::vector<std::string> {"3D_MANAGER_NEW_PACKAGE_AVAILABLE"});

    // A package that yields no file fails; its file and queue item stay.
    const std::string empty = download(addon + ".e.epk", PackageWriter("EMPTY", "S").bytes());
    recorder.seen.clear();
    // This one goes through the queue, unlike the two installs above, because the point is that
    // the item remains: the count must be 1 afterwards. The same add-on's record, which already
    // holds the first package, must not gain the failed resource.
    completeDownload(empty, information(addon + ".e", addon, "cc"));
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(BaseCurlDownloadQueue::sharedQueue()->count(), 1u);
    EXPECT_EQ(recorder.seen, std::vector<std::string> {kAlert + addon +
                                                       ".e.epk. Please reboot your device and try again."});
    EXPECT_EQ(record->resourceState(baseString(addon + ".e")), 0);
}

TEST_F(AddonsInstallerDownloadTest, ChartPackagesGoToTheirChartsFolder)
{
    // Two of the three extensions share the folder "vac". The main package name contains the
    // extension, so the cases still have separate destinations, and its space checks that such a
    // name is accepted.
    const struct {
        const char* extension;
        const char* folder;
    } cases[] = {{"apk", "vac"}, {"ipk", "iac"}, {"vpk", "vac"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string addon = StoreFolders::uniqueKey("ch.quorvik.appcharts.");
        const std::string main = std::string("LSGG ") + c.extension;
        // A file of an earlier version lies in the destination. The tree compared below has no
        // stale.pdf, so the folder must be emptied before the new charts are unpacked, or
        // withdrawn charts would stay visible.
        store.write(std::string(c.folder) + "/" + main + "/stale.pdf", "from the last version");
        PackageWriter charts(main, "1");
        charts.addFile(main, "LSGG_vac.pdf", "chart");
        const std::string file = download(addon + ".c." + c.extension, charts.bytes());
        recorder.seen.clear();

        EXPECT_TRUE(install(file, information(addon + ".c", addon, "aa")));

        const std::string destination = store.path(std::string(c.folder) + "/" + main);
        EXPECT_EQ(treeBelow(destination), std::set<std::string> {"LSGG_vac.pdf"});
        EXPECT_EQ(recorder.seen, std::vector<std::string> {"PATH_DID_CHANGE PATH_DID_CHANGE_PATH=" + destination});
        EXPECT_FALSE(fs::exists(file));
        // For charts the record holds the destination folder as one path, not the single files in
        // it as for terrain packages.
        EXPECT_EQ(recordedPaths(BaseInstalledAddon::addonForKey(baseString(addon)), addon + ".c"),
                  std::vector<std::string> {destination});
    }
}

// Installing a chart package deletes the old destination folder, so the name in its header decides
// what is deleted. Each name here fails to be one plain folder name, and the installation must be
// refused before anything is deleted or written.
TEST_F(AddonsInstallerDownloadTest, ACraftedChartPackageDeletesNothing)
{
    TemporaryFolder outside("pelindor-victim");
    fs::create_directories(outside.file("victim"));
    TemporaryFolder::write(outside.file("victim/precious.txt"), "keep");
    store.write("vac/kept/chart.pdf", "keep");
    // A relative path that leads from the charts folder to the outside folder; joined to the
    // charts folder it would name the victim. Among the other names, "kept/.." would resolve to
    // the charts folder itself and "a/b" to a folder two levels down.
    const std::string escape = fs::relative(outside.file("victim"), store.path("vac")).string();
    for (const std::string& main : {escape, std::string(".."), std::string("."), std::string(""),
                                    std::string("kept/.."), std::string("a/b"), std::string("x\ny")}) {
        SCOPED_TRACE(main);
        const std::string addon = StoreFolders::uniqueKey("ch.quorvik.appcharts.");
        PackageWriter crafted(main, "1");
        crafted.addFile("", "evil.pdf", "evil");
        const std::string file = download(addon + ".c.apk", crafted.bytes());
        recorder.seen.clear();

        EXPECT_FALSE(install(file, information(addon + ".c", addon, "aa")));

        EXPECT_EQ(StoreFolders::read(outside.file("victim/precious.txt")), "keep");
        // The tree shows both halves of the refusal: the existing chart is still there, and
        // evil.pdf was not unpacked.
        EXPECT_EQ(treeBelow(store.path("vac")), (std::set<std::string> {"kept", "kept/chart.pdf"}));
        EXPECT_TRUE(fs::exists(file));
        // The alert must be the sole message; a path change message here would mean that the
        // documents index was told of a folder that was never installed.
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].rfind(kAlert, 0), 0u);
    }
}

// A refusal differs from a failed installation: trying again could not help, so the item leaves
// the queue and no alert appears, with just a line in the diagnostics. The file itself is left
// where it is.
TEST_F(AddonsInstallerDownloadTest, AnOldStyleMapIsRefusedWithoutAnAlertAndLeavesTheQueue)
{
    const std::string addon = StoreFolders::uniqueKey("ch.quorvik.osm.");
    const std::string file = download(addon + ".old.mpk", "old map");
    CapturingDiagnostics diagnostics;
    completeDownload(file, information(addon + ".old", addon, "aa"));
    EXPECT_EQ(diagnostics.text(Diagnostics::Level::info, "app.store"), "Old style maps are not supported anymore ...\n")
        << diagnostics.text();
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(BaseCurlDownloadQueue::sharedQueue()->count(), 0u);
    EXPECT_FALSE(fs::exists(store.path("Installed resources/" + addon + ".bir")));
}

TEST_F(AddonsInstallerDownloadTest, TheAddonOfAResourceComesFromTheQueueThenTheRecordsThenTheCatalogue)
{
    // The three records are chosen to be prefixes of one another. For ".alps.n" both the base and
    // ".alps" match and the longer wins, while ".al" does not, as the character after it is "p"
    // and not a dot.
    const std::string base = StoreFolders::uniqueKey("ch.quorvik.osm.");
    store.write("Installed resources/" + base + ".bir", "{}");
    store.write("Installed resources/" + base + ".alps.bir", "{}");
    store.write("Installed resources/" + base + ".al.bir", "{}");
    // No record matches this resource, because the base is followed by "2" there and not by a dot,
    // so the search goes on to the catalogue. Of its three holders, the expected one is the
    // second, the only one that begins the resource key followed by a dot.
    store.catalog.holders[base + "2.x"] = {"ch.other", base + "2", base};
    const struct {
        std::string resource;
        std::string queued;
        std::string expected;
    } cases[] = {
        {base + ".alps.n", base + ".alps", base + ".alps"},
        {base + ".alps.n", "", base + ".alps"},        // the longest record key
        {base + ".alpsx.n", "", base},                 // a key is followed by "."
        {base + ".alps.n", "com.other", base + ".alps"},  // the queue's add-on does not hold it
        {base + "2.x", "", base + "2"},                // the catalogue's first holder
        {base + "2.x", "../evil", base + "2"},
        {"com.unknown.x", "", ""},
    };
    for (const auto& c : cases) {
        // An empty add-on means that no information is passed at all, which is the case of a file
        // that did not come from the queue. The path-like "../evil" is no plain name and must be
        // passed over, not returned.
        BaseDictionary* info = c.queued.empty() ? nullptr : information(c.resource, c.queued, "");
        BaseString* found = AddonsInstaller::addonKeyForResource(baseString(c.resource), info);
        // A null answer is turned into an empty text, so that "no add-on found" can stand in the
        // same table as the keys.
        EXPECT_EQ(found ? textOf(found) : "", c.expected) << c.resource << " queued by " << c.queued;
    }
}

// With neither a named add-on nor a matching record or catalogue entry, there is nowhere to record
// the file. The installation then fails as a whole: the map must not be left in its folder without
// a record, and the download stays.
TEST_F(AddonsInstallerDownloadTest, AResourceWithoutAnAddonIsNotRecorded)
{
    const std::string file = download("com.unknown.x.hpk", "map");
    EXPECT_FALSE(install(file, information("com.unknown.x", "", "aa")));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(store.path("maps/com.unknown.x.hpk")));
    EXPECT_EQ(treeBelow(store.path("Installed resources")), std::set<std::string> {});
}

TEST_F(AddonsInstallerDownloadTest, APackageWithoutInformationIsKnownByItsHeader)
{
    const std::string addon = StoreFolders::uniqueKey("ch.quorvik.dem_free.");
    // The empty record is needed: without information the resource key comes from the header's
    // package_unique_id, and its add-on is then found as the record key that begins it. The file
    // name "anything" gives no hint of either.
    store.write("Installed resources/" + addon + ".bir", "{}");
    const std::string file = download("anything.epk", PackageWriter::dictionary({{"main_package", "M"},
                                                                                   {"sub_package", "S"},
                                                                                   {"package_unique_id", addon + ".u"}}) +
                                                          PackageWriter::array({PackageWriter::fileItem("", "t", "x")}));
    BaseDictionary* meta = AddonsInstaller::readPackageMeta(baseString(file));
    EXPECT_EQ(textOf(meta->stringForCStringKey("checksum", nullptr)), md5sum(file));
    EXPECT_EQ(textOf(meta->stringForCStringKey("main_package", nullptr)), "M");
    // The three header entries and the added checksum.
    EXPECT_EQ(meta->count(), 4u);

    const std::string digest = md5sum(file);
    EXPECT_TRUE(install(file, nullptr));
    EXPECT_FALSE(fs::exists(file));
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(addon));
    EXPECT_EQ(record->resourceState(baseString(addon + ".u")), 2);
    // The record keeps the digest of the file as it was before the install removed it.
    {
        BaseCollectionLocker locker(record);
        auto* entry = dynamic_cast<BaseDictionary*>(record->content()->objectForCStringKey((addon + ".u").c_str()));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(textOf(entry->stringForCStringKey("hash", nullptr)), digest);
    }
    EXPECT_NE(StoreFolders::read(store.path("Installed resources/" + addon + ".bir")).find(digest), std::string::npos);
    // The condition keeps an empty list from being indexed, so that a missing resource shows up as
    // a failed comparison.
    EXPECT_EQ(textOf(record->resourceList()->count() ? static_cast<BaseDictionary*>(record->resourceList()->objectAtIndex(0))
                                                               ->stringForCStringKey("key", nullptr)
                                                     : nullptr),
              addon + ".u");
}

TEST_F(AddonsInstallerDownloadTest, PackageMetaOfOtherFiles)
{
    const std::string plain = download("plain.txt", "just text");
    BaseDictionary* meta = AddonsInstaller::readPackageMeta(baseString(plain));
    EXPECT_EQ(meta->count(), 1u);
    EXPECT_EQ(textOf(meta->stringForCStringKey("checksum", nullptr)), md5sum(plain));
    // A file that cannot be found gives an empty dictionary without even a checksum, whereas a
    // readable file without a header still gives its checksum.
    EXPECT_EQ(AddonsInstaller::readPackageMeta(baseString(store.path("tmp/none")))->count(), 0u);

    // A header value that is not text is kept as its description.
    auto* header = new (0) BaseDictionary();
    header->setObjectForCStringKey(new (0) BaseNumber(42), "version");
    auto* buffer = new (0) BaseBuffer();
    ASSERT_TRUE(BaseSerializer::writeObjectToStream(header, buffer));
    // The file consists of the serialised header alone, with no list of files behind it, which is
    // enough for reading the entries.
    const std::string file = download("numbers.hpk", textOf(buffer));
    EXPECT_EQ(textOf(AddonsInstaller::readPackageMeta(baseString(file))->stringForCStringKey("version", nullptr)),
              "42");
}

TEST_F(AddonsInstallerDownloadTest, FilesFromTheSynchronisationAreAnnounced)
{
    PackageWriter charts("LSZH", "1");
    // An empty list means that none of the watched notifications is sent, as for elevation
    // packages and plain documents. For charts the path is the folder of the header's main package
    // beside the package file, so both "vac" packages announce the same folder, and ".." announces
    // nothing.
    const struct {
        std::string file;
        std::string bytes;
        std::vector<std::string> seen;
    } cases[] = {
        {"maps/a.hpk", "map", {"MAP_MANAGER_NEW_MAP_AVAILABLE path=" + store.path("maps/a.hpk")}},
        {"waypoints/w.db", "db", {"mdb_loaded_unload_all_sources", "mdb_loaded_reload_all_sources"}},
        {"3d/r.3pk", "3d", {"3D_MANAGER_NEW_PACKAGE_AVAILABLE"}},
        {"elevation/e.epk", "e", {}},
        {"vac/c.apk", charts.bytes(), {"PATH_DID_CHANGE PATH_DID_CHANGE_PATH=" + store.path("vac/LSZH")}},
        {"vac/c.vpk", charts.bytes(), {"PATH_DID_CHANGE PATH_DID_CHANGE_PATH=" + store.path("vac/LSZH")}},
        {"iac/c.ipk", charts.bytes(), {"PATH_DID_CHANGE PATH_DID_CHANGE_PATH=" + store.path("iac/LSZH")}},
        {"vac/bad.apk", PackageWriter("..", "1").bytes(), {}},
        {"Documents/x.pdf", "pdf", {}},
    };
    auto* paths = new (0) BaseArray();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        paths->addObject(baseString(store.write(c.file, c.bytes)));
        // The expected messages are joined in the order of the files, so the single comparison at
        // the end also checks that the files are announced in the order received.
        expected.insert(expected.end(), c.seen.begin(), c.seen.end());
    }
    auto* data = new (0) BaseDictionary();
    // The list of paths is stored under the same text that names the notification.
    data->setObjectForCStringKey(paths, "notifyReceivedFromSync");
    NotificationCenter::defaultCenter()->postNotification(baseString("notifyReceivedFromSync"), data, nullptr, nullptr);
    EXPECT_EQ(recorder.seen, expected);
}

TEST_F(AddonsInstallerDownloadTest, AReceivedBriefingIsSavedIntoTheBriefingsFolder)
{
    const double requested = 1700000000;
    const std::string file = store.write("tmp/received.plbr",
                                         "{\"content\": {\"aerodromes\": []}, \"request_date\": 1700000000, "
                                         "\"briefing_validity_from\": 1700000000, \"briefing_validity_to\": 1700086400, "
                                         "\"aerodromes\": [\"LSGG\"]}");
    AddonsInstaller::sharedInstaller()->announceFile(baseString(file));
    BaseDate* date = new (0) BaseDate(requested);
    // The expected file name is derived from the request date inside the briefing, not from
    // "received.plbr". The date must therefore equal the request_date in the text above, or the
    // test looks for the wrong file.
    const std::string saved = store.path("briefings/" + textOf(BriefingReruduzi::fileNameForDate(date)));
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(StoreFolders::read(saved).find("LSGG"), std::string::npos);
}

TEST_F(AddonsInstallerDownloadTest, RemovedResourcesReloadWhatTheirFamilyFeeds)
{
    // The family in the key selects the message. Removed maps ask for a reload and do not announce
    // a new map, a removed elevation package sends none of the watched messages, and data without
    // a key must be tolerated silently.
    const struct {
        const char* key;
        std::vector<std::string> seen;
    } cases[] = {
        {"ch.quorvik.3d.alps", {"3D_MANAGER_NEW_PACKAGE_AVAILABLE"}},
        {"ch.quorvik.dem_free.eu", {}},
        {"ch.quorvik.osm.alps", {"MAP_MANAGER_RELOAD_MAPS"}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        recorder.seen.clear();
        auto* data = new (0) BaseDictionary();
        if (c.key)
            data->setObjectForCStringKey(baseString(c.key), "key");
        NotificationCenter::defaultCenter()->postNotification(baseString("BUNDLE_DID_REMOVE_RESOURCES"), data, nullptr,
                                                              nullptr);
        EXPECT_EQ(recorder.seen, c.seen) << (c.key ? c.key : "(no key)");
    }
}

} // namespace
