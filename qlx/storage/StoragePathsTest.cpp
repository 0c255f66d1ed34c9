/*
 * Checks StoragePaths on a temporary device: looking up the configured paths, creating their
 * folders, listing and finding files, rebasing saved paths and excluding items from the backup.
 * The paths are set through static calls and so are shared by the whole process, not held by the
 * fixture; a test assigns those it depends on before using them. assignLayout fills in the
 * complete layout from the device's home without creating folders, and createAllFolders then makes
 * them on disk. Tests that need database or map files write them only after that step.
 */
#include "qlx/storage/StoragePaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/CoreTestSupport.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/files/BaseFile.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Keeps the order of the array, so the expected vectors also check the sorting. Where null is the
// expected answer, the tests compare the pointer itself instead of going through this helper.
std::vector<std::string> texts(const BaseArray* array)
{
    std::vector<std::string> result;
    for (BaseObject* item : BaseArray::ConstIterator(array))
        result.push_back(stringText(item));
    return result;
}

class StoragePathsTest : public ::testing::Test {
protected:
    std::string home() const { return device.home(); }
    // Has no trailing slash, unlike the private path that assignLayout sets, so expectations for
    // that path itself add "/" at the end.
    std::string privateFolder() const { return home() + "/Library/Private Documents"; }

    // The layout the environment sets at start-up.
    void assignLayout()
    {
        // The other folders are built from this string, apart from the resources and temporary
        // ones, so they all lie below the home of the device.
        BaseString* homePath = baseString(home());
        BaseString* user = homePath->stringByAppendingPathComponent("Documents");
        // The trailing slash is kept in the stored private paths but is not doubled when a name is
        // appended: "Private Documents/" and "MapPackages" give "Private Documents/MapPackages".
        BaseString* privatePath = homePath->stringByAppendingPathComponent("Library/Private Documents/");
        StoragePaths::setHomePath(homePath);
        StoragePaths::setResourcesPath(baseString(resources));
        StoragePaths::setImagesPath(baseString(resources));
        StoragePaths::setPrivatePath(privatePath);
        StoragePaths::setUserDocumentsPath(user);
        StoragePaths::setTempPath(BaseFile::temporaryDirectory());
        StoragePaths::setPrivateDocumentsPath(privatePath);
        // This is a folder named Documents inside the user's Documents, so the missions path, for
        // example, ends in "Documents/Documents/Missions".
        BaseString* documents = user->stringByAppendingPathComponent("Documents");
        StoragePaths::setMapsPath(privatePath->stringByAppendingPathComponent("MapPackages"));
        StoragePaths::setAirspacesPath(privatePath->stringByAppendingPathComponent("Databases/Airspaces"));
        StoragePaths::setWaypointsPath(privatePath->stringByAppendingPathComponent("Databases/Waypoints"));
        StoragePaths::setObstaclesPath(privatePath->stringByAppendingPathComponent("Databases/Obstacles"));
        // User airspaces and user waypoints share one database file, while user obstacles have
        // their own. All three are file paths, which folder creation has to leave alone.
        StoragePaths::setUserAirspacesPath(user->stringByAppendingPathComponent("Databases/UserDatabase.sql"));
        StoragePaths::setUserWaypointsPath(user->stringByAppendingPathComponent("Databases/UserDatabase.sql"));
        StoragePaths::setUserObstaclesPath(user->stringByAppendingPathComponent("Databases/UserObstacles.sql"));
        StoragePaths::setDocumentsPath(documents);
        StoragePaths::setElevationPath(privatePath->stringByAppendingPathComponent("Elevation"));
        StoragePaths::setPackages3DPath(privatePath->stringByAppendingPathComponent("3D packages"));
        StoragePaths::setVisualApproachDocumentsPath(privatePath->stringByAppendingPathComponent("app_charts"));
        StoragePaths::setInstrumentApproachDocumentsPath(privatePath->stringByAppendingPathComponent("app_charts_ifr"));
        StoragePaths::setRoutesPath(user->stringByAppendingPathComponent("navplans"));
        StoragePaths::setMissionsPath(documents->stringByAppendingPathComponent("Missions"));
        StoragePaths::setBriefingsPath(privatePath->stringByAppendingPathComponent("Briefings"));
        StoragePaths::setFlightPlansPath(privatePath->stringByAppendingPathComponent("FlightPlans"));
        StoragePaths::setProfilesPath(documents->stringByAppendingPathComponent("Aircraft"));
        StoragePaths::setCrewPath(documents->stringByAppendingPathComponent("Persons"));
        StoragePaths::setInstalledResourcesPath(privatePath->stringByAppendingPathComponent("Installed Resources"));
        // Names a file, not a folder, though it is set in the same way as the folders around it.
        StoragePaths::setInstalledDownloadsQueuePath(privatePath->stringByAppendingPathComponent("DownloadQueue.json"));
    }

    void touch(const std::string& path) { TemporaryDevice::writeFile(path, "x"); }

    TemporaryDevice device;
    // Initialised from device, so it has to be declared after it. Members are destroyed in reverse
    // order, which ends the pool before the device.
    std::string resources = device.useOwnResources();
    BaseAutoreleasePool pool;
};

TEST_F(StoragePathsTest, EveryNamedFolderAndFileResolvesByKey)
{
    // Must come before the table, whose rows call the getters while it is being built. With the
    // order reversed the rows would hold whatever was set before.
    assignLayout();
    const std::string user = home() + "/Documents";
    const struct {
        const char* label;
        BaseString* path;
        std::string expected;
    } cases[] = {
        {"home", StoragePaths::homePath(), home()},
        {"private", StoragePaths::privatePath(), privateFolder() + "/"},
        {"user documents", StoragePaths::userDocumentsPath(), user},
        {"resources", StoragePaths::resourcesPath(), resources},
        {"images", StoragePaths::imagesPath(), resources},
        {"temp", StoragePaths::tempPath(), stringText(BaseFile::temporaryDirectory())},
        {"maps", StoragePaths::mapsPath(), privateFolder() + "/MapPackages"},
        {"airspaces", StoragePaths::airspacesPath(), privateFolder() + "/Databases/Airspaces"},
        {"waypoints", StoragePaths::waypointsPath(), privateFolder() + "/Databases/Waypoints"},
        {"obstacles", StoragePaths::obstaclesPath(), privateFolder() + "/Databases/Obstacles"},
        {"user airspaces", StoragePaths::pathForKey(&kStoragePathKeyUserAirspaces), user + "/Databases/UserDatabase.sql"},
        {"user waypoints", StoragePaths::pathForKey(&kStoragePathKeyUserWaypoints), user + "/Databases/UserDatabase.sql"},
        {"user obstacles", StoragePaths::pathForKey(&kStoragePathKeyUserObstacles), user + "/Databases/UserObstacles.sql"},
        {"documents", StoragePaths::documentsPath(), user + "/Documents"},
        {"private documents", StoragePaths::privateDocumentsPath(), privateFolder() + "/"},
        {"elevation", StoragePaths::elevationPath(), privateFolder() + "/Elevation"},
        {"3D packages", StoragePaths::packages3DPath(), privateFolder() + "/3D packages"},
        {"visual charts", StoragePaths::visualApproachDocumentsPath(), privateFolder() + "/app_charts"},
        {"instrument charts", StoragePaths::instrumentApproachDocumentsPath(), privateFolder() + "/app_charts_ifr"},
        {"routes", StoragePaths::routesPath(), user + "/navplans"},
        {"missions", StoragePaths::pathForKey(&kStoragePathKeyMissions), user + "/Documents/Missions"},
        {"briefings", StoragePaths::briefingsPath(), privateFolder() + "/Briefings"},
        {"flight plans", StoragePaths::flightPlansPath(), privateFolder() + "/FlightPlans"},
        {"profiles", StoragePaths::profilesPath(), user + "/Documents/Aircraft"},
        {"crew", StoragePaths::pathForKey(&kStoragePathKeyCrew), user + "/Documents/Persons"},
        {"installed resources", StoragePaths::installedResourcesPath(), privateFolder() + "/Installed Resources"},
        {"download queue", StoragePaths::installedDownloadsQueuePath(), privateFolder() + "/DownloadQueue.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringText(c.path), c.expected) << c.label;
    // A key made from plain text finds the same path as mapsPath(), so callers are not bound to
    // the key constants.
    EXPECT_EQ(stringText(StoragePaths::pathForKey(baseString("pld_sp_path_key_maps"))),
              privateFolder() + "/MapPackages");
}

TEST_F(StoragePathsTest, CreatesTheFoldersOfTheLayoutOnFirstUse)
{
    assignLayout();
    const char* folders[] = {"MapPackages", "Databases/Airspaces", "Databases/Waypoints", "Databases/Obstacles",
                             "Elevation",   "3D packages",         "app_charts",          "app_charts_ifr",
                             "Installed Resources", "Briefings",   "FlightPlans"};
    // Shows that assigning the layout leaves the disk untouched; otherwise the checks after
    // createAllFolders would prove nothing about that call.
    for (const char* folder : folders)
        ASSERT_FALSE(std::filesystem::exists(privateFolder() + "/" + folder)) << folder;
    EXPECT_TRUE(StoragePaths::createAllFolders());
    for (const char* folder : folders)
        EXPECT_TRUE(std::filesystem::is_directory(privateFolder() + "/" + folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(home() + "/Documents/navplans"));
    EXPECT_TRUE(std::filesystem::is_directory(home() + "/Documents/Documents/Aircraft"));
    // Paths that name files get no entry of their own, and "Documents/Databases" is not made
    // either, although the user databases are set to lie in it.
    EXPECT_FALSE(std::filesystem::exists(privateFolder() + "/DownloadQueue.json"));
    EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/Databases"));
    // Running it again with each folder in place still succeeds, so it can be repeated.
    EXPECT_TRUE(StoragePaths::createAllFolders());
}

TEST_F(StoragePathsTest, FolderCreationStopsAtTheFirstFailure)
{
    assignLayout();
    // A plain file sits where the Waypoints folder should go. Airspaces is made before that point
    // and Obstacles would come after it, so one existing and the other not shows both the order
    // and the stop at the failure.
    touch(privateFolder() + "/Databases/Waypoints");
    EXPECT_FALSE(StoragePaths::createAllFolders());
    EXPECT_TRUE(std::filesystem::is_directory(privateFolder() + "/Databases/Airspaces"));
    EXPECT_FALSE(std::filesystem::exists(privateFolder() + "/Databases/Obstacles"));

    // A path can be cleared with null. The getter then returns null, and the listing of map
    // packages gives an empty array instead of null.
    StoragePaths::setMapsPath(nullptr);
    EXPECT_EQ(StoragePaths::mapsPath(), nullptr);
    EXPECT_FALSE(StoragePaths::createAllFolders());
    EXPECT_EQ(StoragePaths::mapPackageFiles()->count(), 0u);
}

TEST_F(StoragePathsTest, ListsFoldersAndFilesSortedByName)
{
    std::string folder = device.root() + "/list";
    // The hidden folder is left out of the subfolder list, whereas the hidden file ".dot.pdf"
    // created below does appear in the file lists.
    for (const char* sub : {"b", "a", ".hidden"})
        std::filesystem::create_directories(folder + "/" + sub);
    for (const char* file : {"y.pdf", "x.PDF", "z.txt", ".dot.pdf"})
        touch(folder + "/" + file);
    // A link to a folder counts as a subfolder and is listed under its own name. It is absent from
    // the list of all files.
    ASSERT_EQ(::symlink((folder + "/a").c_str(), (folder + "/c-link").c_str()), 0);

    BaseString* path = baseString(folder);
    // The second argument picks the form of the entries: 0 gives bare names, 1 gives full paths.
    EXPECT_EQ(texts(StoragePaths::subfoldersAtPath(path, 0)), (std::vector<std::string> {"a", "b", "c-link"}));
    EXPECT_EQ(texts(StoragePaths::subfoldersAtPath(path, 1)).front(), folder + "/a");
    // A plain file or a path that does not exist gives null here, while filesAtPath gives an empty
    // array for a folder that does not exist. Callers of the two have to handle this differently.
    EXPECT_EQ(StoragePaths::subfoldersAtPath(baseString(folder + "/z.txt"), 0), nullptr);
    EXPECT_EQ(StoragePaths::subfoldersAtPath(baseString(folder + "/missing"), 0), nullptr);

    // A null suffix lists all files. With ignoreCase 0 the suffix must match exactly, so "pdf"
    // finds y.pdf but not x.PDF; with 1 it finds both. Names starting with a dot sort first
    // because '.' comes before the letters.
    const struct {
        const char* suffix;
        int ignoreCase;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, 0, {".dot.pdf", "x.PDF", "y.pdf", "z.txt"}},
        {"pdf", 0, {".dot.pdf", "y.pdf"}},
        {"pdf", 1, {".dot.pdf", "x.PDF", "y.pdf"}},
        {"PDF", 0, {"x.PDF"}},
        {"doc", 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(StoragePaths::filesAtPath(path, c.suffix, 0, c.ignoreCase)), c.names)
            << (c.suffix ? c.suffix : "any") << " " << c.ignoreCase;
    EXPECT_EQ(texts(StoragePaths::filesAtPath(path, "txt", 1, 0)), (std::vector<std::string> {folder + "/z.txt"}));
    EXPECT_EQ(StoragePaths::filesAtPath(baseString(folder + "/missing"), nullptr, 1, 0)->count(), 0u);
}

TEST_F(StoragePathsTest, FindsOrMakesSubfoldersAndResources)
{
    std::string parent = device.root() + "/parent";
    std::filesystem::create_directories(parent + "/present");
    touch(parent + "/file");
    BaseString* folder = baseString(parent);

    // The last argument says whether to create. An existing folder is returned without it.
    EXPECT_EQ(stringText(StoragePaths::subfolderPath(baseString("present"), folder, 0)), parent + "/present");
    // A plain file of that name is never taken for a folder, and asking for creation does not
    // replace it, so the answer is null.
    EXPECT_EQ(StoragePaths::subfolderPath(baseString("file"), folder, 1), nullptr);
    EXPECT_EQ(StoragePaths::subfolderPath(baseString("temp_acft"), folder, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(parent + "/temp_acft"));
    // Creation also makes the folders in between: temp_acft did not exist just before, as the
    // previous check shows.
    EXPECT_EQ(stringText(StoragePaths::subfolderPath(baseString("temp_acft/deep"), folder, 1)),
              parent + "/temp_acft/deep");
    EXPECT_TRUE(std::filesystem::is_directory(parent + "/temp_acft/deep"));
    EXPECT_EQ(StoragePaths::subfolderPath(baseString("below"), baseString(parent + "/file"), 1), nullptr);

    // This test does not call assignLayout, so it has to set the resources folder itself before
    // looking up names in it.
    StoragePaths::setResourcesPath(baseString(resources));
    touch(resources + "/cacert.pem");
    EXPECT_EQ(stringText(StoragePaths::resourcePathForName(baseString("cacert.pem"))), resources + "/cacert.pem");
    EXPECT_EQ(StoragePaths::resourcePathForName(baseString("missing.pem")), nullptr);
}

TEST_F(StoragePathsTest, RebasesSavedPathsOntoTheCurrentHomeAndNeverOutOfIt)
{
    // The accepted rows fit one rule: as many leading components as the current home has are
    // replaced by that home. For "/var/mobile/Applications/NEW" that is four, so
    // "/var/mobile/Applications/OLD/Documents/x.pdf" keeps "Documents/x.pdf". Whole components
    // count: NEW2 is another folder, not NEW followed by "2". Doubled slashes and dots are tidied,
    // so "Documents/./a/../b.pdf" becomes "Documents/b.pdf".
    const struct {
        const char* home;
        const char* saved;
        const char* rebased;  // null: refused
    } cases[] = {
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/OLD/Documents/x.pdf",
         "/var/mobile/Applications/NEW/Documents/x.pdf"},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/NEW/Documents/x.pdf",
         "/var/mobile/Applications/NEW/Documents/x.pdf"},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/NEW2/Documents/x.pdf",
         "/var/mobile/Applications/NEW/Documents/x.pdf"},
        {"/var/mobile/Applications/NEW", "//var/mobile//Applications/OLD/Documents/./a/../b.pdf",
         "/var/mobile/Applications/NEW/Documents/b.pdf"},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/OLD", "/var/mobile/Applications/NEW"},
        {"/var/mobile/Applications/NEW/", "/var/mobile/Applications/OLD/x", "/var/mobile/Applications/NEW/x"},
        {"/tmp/device/home", "/tmp/older/home/Documents/route.gpx", "/tmp/device/home/Documents/route.gpx"},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/OLD/../../../../etc/passwd", nullptr},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/NEW/../OTHER/x.pdf", nullptr},
        {"/var/mobile/Applications/NEW", "/var/mobile/Applications/OLD/Documents/../../x", nullptr},
        {"/var/mobile/Applications/NEW", "Documents/x.pdf", nullptr},
        {"/var/mobile/Applications/NEW", "", nullptr},
    };
    // Refusal depends on the part after the old home. In "OLD/Documents/../../x" the first ".."
    // cancels Documents and the second would leave the home, so the answer is null. Resolving the
    // dots before cutting off the home would hide this: "/var/mobile/Applications/x" again has
    // four components and would pass as a home. Relative and empty paths are refused as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + c.saved);
        StoragePaths::setHomePath(baseString(c.home));
        BaseString* rebased = StoragePaths::rebaseToCurrentHome(baseString(c.saved));
        if (c.rebased)
            EXPECT_EQ(stringText(rebased), c.rebased);
        else
            EXPECT_EQ(rebased, nullptr) << stringText(rebased);
    }
    // Without a current home there is nothing to rebase onto, so even a well-formed saved path
    // gives null.
    StoragePaths::setHomePath(nullptr);
    EXPECT_EQ(StoragePaths::rebaseToCurrentHome(baseString("/var/mobile/Applications/OLD/x")), nullptr);
}

TEST_F(StoragePathsTest, ListsTheDatabaseMapAndTerrainFiles)
{
    BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr);
    assignLayout();
    ASSERT_TRUE(StoragePaths::createAllFolders());
    // Two names compete for the built-in waypoints database, and the later one in name order,
    // 2024, is expected. "waypoints.DB" would sort after both but does not count, because its
    // extension is in upper case.
    for (const char* name : {"2023_waypoints.db", "2024_waypoints.db", "waypoints.DB", "base_airspaces.db"})
        touch(resources + "/" + name);
    std::string maps = privateFolder() + "/MapPackages/";
    std::string airspaces = privateFolder() + "/Databases/Airspaces/";
    std::string waypoints = privateFolder() + "/Databases/Waypoints/";
    // Some of these files must stay out of the lists: notes.txt, the upper-case b.DB and the
    // "alps.zr3.part" file, whose name only contains the wanted extension.
    for (const std::string& file :
         {maps + "b.vpk", maps + "a.vpk", maps + "c.hpk", maps + "notes.txt", airspaces + "z.sql", airspaces + "a.db",
          airspaces + "b.DB", waypoints + "fr.db", privateFolder() + "/Databases/Obstacles/ch.db",
          privateFolder() + "/Elevation/alps.zr3", privateFolder() + "/Elevation/alps.zr3.part",
          privateFolder() + "/3D packages/jura.zr3"})
        touch(file);
    // This test never writes that file, yet the lists below contain it, so the user database is
    // listed without regard to whether it exists.
    const std::string userDatabase = home() + "/Documents/Databases/UserDatabase.sql";

    EXPECT_EQ(stringText(StoragePaths::builtInWaypointsDatabasePath()), resources + "/2024_waypoints.db");
    EXPECT_EQ(stringText(StoragePaths::builtInAirspacesDatabasePath()), resources + "/base_airspaces.db");
    // Packages are grouped by extension first and sorted by name within each group, which puts
    // c.hpk ahead of a.vpk.
    EXPECT_EQ(texts(StoragePaths::mapPackageFiles()), (std::vector<std::string> {maps + "c.hpk", maps + "a.vpk", maps + "b.vpk"}));
    // The user database comes first among the waypoint files but last among the airspace files
    // further down. The obstacle list does not contain the user's obstacle file.
    EXPECT_EQ(texts(StoragePaths::waypointDatabaseFiles()), (std::vector<std::string> {userDatabase, waypoints + "fr.db"}));
    EXPECT_EQ(texts(StoragePaths::obstacleDatabaseFiles()),
              (std::vector<std::string> {privateFolder() + "/Databases/Obstacles/ch.db"}));
    EXPECT_EQ(texts(StoragePaths::elevationTerrainFiles()),
              (std::vector<std::string> {privateFolder() + "/Elevation/alps.zr3"}));
    EXPECT_EQ(texts(StoragePaths::packages3DTerrainFiles()),
              (std::vector<std::string> {privateFolder() + "/3D packages/jura.zr3"}));

    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    // With the setting at 0 the airspace list holds the .db and .sql files of the folder followed
    // by the user database. With 1 it holds the user database alone.
    settings->setIntegerForKey(0, &kActiveDatabaseSetting);
    EXPECT_EQ(texts(StoragePaths::airspaceDatabaseFiles()),
              (std::vector<std::string> {airspaces + "a.db", airspaces + "z.sql", userDatabase}));
    settings->setIntegerForKey(1, &kActiveDatabaseSetting);
    EXPECT_EQ(texts(StoragePaths::airspaceDatabaseFiles()), (std::vector<std::string> {userDatabase}));
    // Puts the shared setting back to the value used for the first check, so 1 does not stay
    // behind in the defaults.
    settings->setIntegerForKey(0, &kActiveDatabaseSetting);

    // With both dated files gone only "waypoints.DB" is left, which still does not match, so the
    // answer is null.
    for (const char* name : {"2023_waypoints.db", "2024_waypoints.db"})
        std::filesystem::remove(resources + "/" + name);
    EXPECT_EQ(StoragePaths::builtInWaypointsDatabasePath(), nullptr);
}

TEST_F(StoragePathsTest, ExcludesEachExistingPathFromTheBackup)
{
    std::filesystem::create_directories(device.root() + "/maps");
    BaseArray* paths = new (0) BaseArray();
    paths->addObject(baseString(device.root() + "/maps"));
    paths->addObject(baseString(device.root() + "/missing"));
    // Has to be in place before the call, because the messages are its only effect checked here.
    CapturingDiagnostics diagnostics;
    StoragePaths::excludeFromBackup(paths);
    const std::string log = diagnostics.text(Diagnostics::Level::info, Diagnostics::kPlatformLogArea);
    EXPECT_NE(log.find("Skipping path from backup " + device.root() + "/maps"), std::string::npos) << log;
    EXPECT_EQ(log.find("Skipping path from backup " + device.root() + "/missing"), std::string::npos) << log;
    // The attempt is logged for the path that does not exist too, so this line alone does not mean
    // an item was excluded; the "Skipping path from backup" message does.
    EXPECT_NE(log.find("Setting the no backup attribute to folder " + device.root() + "/missing"), std::string::npos);
}

}  // namespace
