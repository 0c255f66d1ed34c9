/*
 * Checks the static operations of StoragePathsObjc against a real folder tree below the home of a
 * TemporaryDevice, comparing both the returned values and what is left on disk. Google Test builds
 * a new fixture, and with it a new device, for each test. A test lays out files with touch or
 * std::filesystem, makes its call, then looks at both the source and the target. Where a NO or nil
 * answer should come with a message, the call runs inside logOf, which returns the platform log
 * text written meanwhile.
 */
#include "qlx/storage/StoragePathsObjc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"

namespace {

// Keeps the order of the array, so comparing with a literal vector also checks the sorting. A null
// array gives an empty vector, so null and empty cannot be told apart through this helper.
std::vector<std::string> texts(const NSArray* array)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; array && i < array->count(); ++i)
        result.push_back(textOf(dynamic_cast<NSString*>(array->objectAtIndex(i).get())));
    return result;
}

// Returns the text stored in the link without resolving it. With the error_code overload a path
// that is no link gives an empty string, so the comparison fails instead of the test ending in an
// exception.
std::string linkTarget(const std::string& path)
{
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

// The device member is constructed before the constructor body runs, so DeviceHome::path() is
// called with the temporary device already in place.
class StoragePathsObjcTest : public ::testing::Test {
protected:
    // The device as the application finds it: its home laid out.
    StoragePathsObjcTest() { DeviceHome::path(); }

    std::string home() const { return device.home(); }
    // Tests pass paths below folders they have not made and rely on writeFile to create the
    // parents. Distinct contents tell two files of the same name apart after a move.
    void touch(const std::string& path, const std::string& content = "x") { TemporaryDevice::writeFile(path, content); }

    // Runs the call with the platform log captured.
    template <class Call>
    std::string logOf(Call call)
    {
        // Must exist before the call and until the text is read, since it captures for as long as
        // it lives. The result of the call is dropped, so expectations on it belong inside the
        // lambda.
        CapturingDiagnostics diagnostics;
        call();
        return diagnostics.text(Diagnostics::Level::info, Diagnostics::kPlatformLogArea);
    }

    TemporaryDevice device;
};

TEST_F(StoragePathsObjcTest, ResolvesTheFoldersOfEachPersistenceMode)
{
    EXPECT_EQ(textOf(StoragePathsObjc::persistentFilesPath().get()), home() + "/Documents");
    EXPECT_EQ(textOf(StoragePathsObjc::privatePersistentFilesPath().get()), home() + "/Library/Private Documents");
    EXPECT_EQ(textOf(StoragePathsObjc::cachedFilesPath().get()), home() + "/Library/Caches");
    EXPECT_EQ(textOf(StoragePathsObjc::temporaryFilesPath().get()), home() + "/tmp/");

    // The expected folders contain a single slash even for mode 3, whose base path "tmp/" already
    // ends with one.
    const struct {
        int mode;
        std::string folder;
    } cases[] = {
        {0, home() + "/Documents/Notepad"},
        {1, home() + "/Library/Private Documents/Notepad"},
        {2, home() + "/Library/Caches/Notepad"},
        {3, home() + "/tmp/Notepad"},
    };
    // The order matters: the call without creation comes first and must return the same path while
    // leaving nothing on disk, which could not be seen once the creating call has run.
    for (const auto& c : cases) {
        EXPECT_EQ(textOf(StoragePathsObjc::folderNamed(nsString("Notepad").get(), c.mode, false).get()), c.folder);
        EXPECT_FALSE(std::filesystem::exists(c.folder));
        EXPECT_EQ(textOf(StoragePathsObjc::folderNamed(nsString("Notepad").get(), c.mode, true).get()), c.folder);
        EXPECT_TRUE(std::filesystem::is_directory(c.folder));
    }
    // Mode 4 is one past StorageTemporary, so the answer is nil even though creation is asked for.
    EXPECT_FALSE(StoragePathsObjc::folderNamed(nsString("Notepad").get(), 4, true));
    EXPECT_EQ(textOf(StoragePathsObjc::cachedFolderNamed(nsString("Installed resources").get()).get()),
              home() + "/Library/Caches/Installed resources");
    EXPECT_EQ(textOf(StoragePathsObjc::privatePersistentFolderNamed(nsString("Elevation").get()).get()),
              home() + "/Library/Private Documents/Elevation");

    // A plain file named "taken" makes "taken/below" impossible to create, because a file cannot
    // be a parent folder. This drives the logged nil answer.
    touch(home() + "/Documents/taken");
    std::string log =
        logOf([&] { EXPECT_FALSE(StoragePathsObjc::persistentFolderNamed(nsString("taken/below").get())); });
    EXPECT_NE(log.find("StoragePaths : An error occured"), std::string::npos) << log;
}

TEST_F(StoragePathsObjcTest, ListsFoldersAndFilesByExtension)
{
    std::string folder = home() + "/Documents";
    // For "pdf" the names a.pdf, b.pdf and b.PDF match, while the mixed case c.Pdf does not. The
    // expected order puts b.PDF before b.pdf because 'P' has a lower byte value than 'p'. The two
    // b files are separate entries only on a case-sensitive file system.
    for (const char* name : {"b.pdf", "a.pdf", "b.PDF", "c.Pdf", "route.gpx"})
        touch(folder + "/" + name);
    // A folder whose name ends like a file: it has to show up among the folders and stay out of
    // both file lists.
    std::filesystem::create_directories(folder + "/Zeta.pdf");
    std::filesystem::create_directories(folder + "/Alpha");

    EXPECT_EQ(texts(StoragePathsObjc::filesAtPath(nsString(folder).get(), nsString("pdf").get()).get()),
              (std::vector<std::string> {folder + "/a.pdf", folder + "/b.PDF", folder + "/b.pdf"}));
    EXPECT_EQ(texts(StoragePathsObjc::filesAtPath(nsString(folder).get(), nullptr).get()).size(), 5u);
    EXPECT_EQ(texts(StoragePathsObjc::foldersAtPath(nsString(folder).get()).get()),
              (std::vector<std::string> {"Alpha", "Zeta.pdf"}));
    // A folder that does not exist gives an empty array, not null, so callers can count it
    // directly.
    EXPECT_EQ(StoragePathsObjc::foldersAtPath(nsString(folder + "/missing").get())->count(), 0u);
}

TEST_F(StoragePathsObjcTest, MigratesAFolderBetweenPersistenceModes)
{
    std::string old = home() + "/Documents/MapPackages";
    // The nested file shows that subfolders travel with their contents. The second migration below
    // starts from the folder this first one fills.
    touch(old + "/alps.hpk", "map");
    touch(old + "/sub/jura.vpk", "map");
    EXPECT_TRUE(StoragePathsObjc::migrateFromPersistentToCached(nsString("MapPackages").get()));
    std::string cached = home() + "/Library/Caches/MapPackages";
    EXPECT_EQ(TemporaryDevice::readFile(cached + "/alps.hpk"), "map");
    EXPECT_EQ(TemporaryDevice::readFile(cached + "/sub/jura.vpk"), "map");
    EXPECT_FALSE(std::filesystem::exists(old));

    std::string log = logOf([] {
        EXPECT_TRUE(StoragePathsObjc::migrateFromCachedToPrivatePersistent(nsString("MapPackages").get()));
    });
    std::string kept = home() + "/Library/Private Documents/MapPackages";
    EXPECT_EQ(TemporaryDevice::readFile(kept + "/alps.hpk"), "map");
    EXPECT_FALSE(std::filesystem::exists(cached));
    EXPECT_NE(log.find("Migrating MapPackages"), std::string::npos) << log;
    EXPECT_NE(log.find("Skipping path from backup " + kept), std::string::npos) << log;

    // Nothing to move: the target is made and the answer is YES.
    EXPECT_TRUE(StoragePathsObjc::migrateFromPersistentToCached(nsString("Elevation").get()));
    EXPECT_TRUE(std::filesystem::is_directory(home() + "/Library/Caches/Elevation"));
}

TEST_F(StoragePathsObjcTest, AMigrationThatCannotMoveLeavesTheOldFolder)
{
    // Both places hold alps.zr3 with different contents, so the move meets an occupied name. The
    // contents read back afterwards show that neither file was overwritten or removed.
    std::string old = home() + "/Documents/Elevation";
    touch(old + "/alps.zr3", "old");
    touch(home() + "/Library/Caches/Elevation/alps.zr3", "already there");
    std::string log =
        logOf([] { EXPECT_FALSE(StoragePathsObjc::migrateFromPersistentToCached(nsString("Elevation").get())); });
    EXPECT_EQ(TemporaryDevice::readFile(old + "/alps.zr3"), "old");
    EXPECT_EQ(TemporaryDevice::readFile(home() + "/Library/Caches/Elevation/alps.zr3"), "already there");
    EXPECT_NE(log.find("An error occured while migrating files from " + old + "/alps.zr3 to " + home() +
                       "/Library/Caches/Elevation/alps.zr3, error"),
              std::string::npos)
        << log;
}

TEST_F(StoragePathsObjcTest, AFolderAlreadyLinkedToItsNewPlaceIsNotMoved)
{
    // The old path is a link to the folder the files should end up in. Reading jura.zr3 after the
    // migration shows that only the link was removed, not the folder behind it.
    std::string cached = home() + "/Library/Caches/3D packages";
    touch(cached + "/jura.zr3", "terrain");
    ASSERT_EQ(::symlink(cached.c_str(), (home() + "/Documents/3D packages").c_str()), 0);
    EXPECT_TRUE(StoragePathsObjc::migrateFromPersistentToCached(nsString("3D packages").get()));
    // symlink_status looks at the link itself. A plain exists(path) follows links and would also
    // answer false for one left dangling.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(home() + "/Documents/3D packages")));
    EXPECT_EQ(TemporaryDevice::readFile(cached + "/jura.zr3"), "terrain");
}

TEST_F(StoragePathsObjcTest, MovesListedFilesUnderTheirNames)
{
    std::string documents = home() + "/Documents";
    touch(documents + "/a.hpk", "a");
    touch(documents + "/b.hpk", "b");
    std::string target = home() + "/Library/Caches/MapPackages";
    std::filesystem::create_directories(target);
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(2);
    list->addObject(nsString(documents + "/a.hpk"));
    list->addObject(nsString(documents + "/b.hpk"));
    EXPECT_TRUE(StoragePathsObjc::moveFiles(list.get(), nsString(target).get()));
    EXPECT_EQ(TemporaryDevice::readFile(target + "/b.hpk"), "b");

    // The name a.hpk is already taken in the target by the first move, so this one must fail and
    // leave "a" there, not "again".
    touch(documents + "/a.hpk", "again");
    Ref<NSMutableArray> clash = NSMutableArray::arrayWithCapacity(1);
    clash->addObject(nsString(documents + "/a.hpk"));
    logOf([&] { EXPECT_FALSE(StoragePathsObjc::moveFiles(clash.get(), nsString(target).get())); });
    EXPECT_EQ(TemporaryDevice::readFile(target + "/a.hpk"), "a");
    EXPECT_TRUE(StoragePathsObjc::moveFilesInFolder(nsString(home() + "/missing").get(), nsString(target).get()));
}

TEST_F(StoragePathsObjcTest, LinksAPathToItsTargetWhenNeeded)
{
    std::string target = home() + "/Library/Caches/Elevation";
    std::string other = home() + "/Library/Caches/Other";
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(other);
    std::string link = home() + "/Documents/Elevation";

    // Three calls on one link path: the first makes the link, the second finds it right and
    // succeeds, and the third has another target, so the link is replaced.
    EXPECT_TRUE(StoragePathsObjc::linkPathIfNeeded(nsString(target).get(), nsString(link).get()));
    EXPECT_EQ(linkTarget(link), target);
    EXPECT_TRUE(StoragePathsObjc::linkPathIfNeeded(nsString(target).get(), nsString(link).get()));
    EXPECT_TRUE(StoragePathsObjc::linkPathIfNeeded(nsString(other).get(), nsString(link).get()));
    EXPECT_EQ(linkTarget(link), other);

    std::string file = home() + "/Documents/plain";
    touch(file, "kept");
    std::string log =
        logOf([&] { EXPECT_FALSE(StoragePathsObjc::linkPathIfNeeded(nsString(target).get(), nsString(file).get())); });
    EXPECT_EQ(TemporaryDevice::readFile(file), "kept");
    // The message names the last component of the target, "Elevation", and not that of the link
    // path, "plain".
    EXPECT_NE(log.find("Unable to create symlink for Elevation"), std::string::npos) << log;
}

TEST_F(StoragePathsObjcTest, CleansUpLegacyDatabaseFoldersButNotTheDocumentsFolder)
{
    std::string documents = home() + "/Documents";
    // "databases" and "Databases" differ only in case and count as two folders on a case-sensitive
    // file system. Once Airspaces and Waypoints are gone, "Databases" is empty and goes too, but
    // Documents stays.
    touch(documents + "/databases/old.db");
    touch(documents + "/Databases/Airspaces/a.db");
    touch(documents + "/Databases/Waypoints/w.db");
    std::string log = logOf([] { StoragePathsObjc::cleanupOldFiles(); });
    EXPECT_FALSE(std::filesystem::exists(documents + "/databases"));
    EXPECT_FALSE(std::filesystem::exists(documents + "/Databases"));
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    EXPECT_NE(log.find("Setting the no backup attribute to folder " + home() + "/Library"), std::string::npos) << log;

    // In the second run UserDatabase.sql keeps "Databases" from becoming empty, so only the
    // Airspaces folder below it is removed.
    touch(documents + "/Databases/Airspaces/a.db");
    touch(documents + "/Databases/UserDatabase.sql", "user data");
    logOf([] { StoragePathsObjc::cleanupOldFiles(); });
    EXPECT_FALSE(std::filesystem::exists(documents + "/Databases/Airspaces"));
    EXPECT_EQ(TemporaryDevice::readFile(documents + "/Databases/UserDatabase.sql"), "user data");
}

TEST_F(StoragePathsObjcTest, ExcludesOnlyExistingItemsFromTheBackup)
{
    std::string log = logOf([&] {
        EXPECT_TRUE(StoragePathsObjc::noBackupAttributeAvailable());
        EXPECT_TRUE(StoragePathsObjc::addSkipBackupAttributeToItemAtPath(nsString(home() + "/Documents").get()));
        EXPECT_FALSE(StoragePathsObjc::addSkipBackupAttributeToItemAtPath(nsString(home() + "/missing").get()));
        EXPECT_FALSE(StoragePathsObjc::addSkipBackupAttributeToItemAtURL(nullptr));
    });
    EXPECT_NE(log.find("No backup attribute is available"), std::string::npos) << log;
    EXPECT_NE(log.find("Skipping path from backup " + home() + "/Documents"), std::string::npos) << log;
    // Only the success message must be absent for the path that does not exist.
    EXPECT_EQ(log.find("Skipping path from backup " + home() + "/missing"), std::string::npos) << log;
}

}  // namespace
