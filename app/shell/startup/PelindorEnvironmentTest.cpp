/*
 * Checks the static set-up steps of the environment against a temporary device home, without
 * creating the environment itself. Each test makes the device first, because setupStorageLayout
 * reads the home path at the moment it is called, and then inspects the paths or files that
 * result. The paths and the add-on record folder are process-wide state, so a test must set up
 * what it reads and not rely on an earlier one.
 */
#include "app/shell/startup/PelindorEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pelindor/store/BaseInstalledAddon.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/storage/StoragePaths.h"

namespace {

// Copies the text into a std::string before the local pool ends, so the result does not depend on
// pooled objects. A null path becomes "(null)", which shows up as a failed comparison instead of a
// crash.
std::string pathOf(BaseString* key)
{
    BaseAutoreleasePool pool;
    BaseString* path = StoragePaths::pathForKey(key);
    return path ? path->cString() : std::string("(null)");
}

TEST(PelindorEnvironmentTest, TheStorageLayoutPutsEveryFolderInItsPlace)
{
    TemporaryDevice device;
    // Has to precede the layout call, which takes the resources path from the main bundle.
    const std::string resources = device.useOwnResources();
    PelindorEnvironment::setupStorageLayout();
    const std::string home = device.home();
    const std::string privateFolder = home + "/Library/Private Documents";
    const std::string documents = home + "/Documents";
    // Expected values are spelled out in full, not built with the layout's own helper, so a
    // changed folder name fails here. A new storage path needs its own row.
    const struct {
        BaseString* key;
        std::string path;
    } cases[] = {
        {&kStoragePathKeyHome, home},
        {&kStoragePathKeyResources, resources},
        {&kStoragePathKeyImages, resources},
        // The private folder keeps the trailing "/" it was given.
        {&kStoragePathKeyPrivate, privateFolder + "/"},
        {&kStoragePathKeyPrivateDocuments, privateFolder + "/"},
        {&kStoragePathKeyDocuments, documents},
        {&kStoragePathKeyMaps, privateFolder + "/MapPackages"},
        {&kStoragePathKeyAirspaces, privateFolder + "/Databases/Airspaces"},
        {&kStoragePathKeyWaypoints, privateFolder + "/Databases/Waypoints"},
        {&kStoragePathKeyObstacles, privateFolder + "/Databases/Obstacles"},
        {&kStoragePathKeyUserAirspaces, documents + "/Databases/UserDatabase.sql"},
        {&kStoragePathKeyUserWaypoints, documents + "/Databases/UserDatabase.sql"},
        {&kStoragePathKeyUserObstacles, documents + "/Databases/UserObstacles.sql"},
        {&kStoragePathKeyAppDocuments, documents + "/Documents"},
        {&kStoragePathKeyElevation, privateFolder + "/Elevation"},
        {&kStoragePathKeyPackages3D, privateFolder + "/3D packages"},
        {&kStoragePathKeyVisualApproachDocuments, privateFolder + "/app_charts"},
        {&kStoragePathKeyInstrumentApproachDocuments, privateFolder + "/app_charts_ifr"},
        {&kStoragePathKeyBriefings, privateFolder + "/Briefings"},
        {&kStoragePathKeyFlightPlans, privateFolder + "/FlightPlans"},
        {&kStoragePathKeyRoutes, documents + "/navplans"},
        {&kStoragePathKeyMissions, documents + "/Documents/Missions"},
        {&kStoragePathKeyCrew, documents + "/Documents/Persons"},
        {&kStoragePathKeyProfiles, documents + "/Documents/Aircraft"},
        {&kStoragePathKeyInstalledResources, privateFolder + "/Installed Resources"},
        {&kStoragePathKeyInstalledDownloadsQueue, privateFolder + "/DownloadQueue.json"},
    };
    for (const auto& c : cases) {
        const std::string key = c.key->cString();
        // The key text is added to the failure message, since the loop would otherwise not show
        // which row failed.
        EXPECT_EQ(pathOf(c.key), c.path) << key;
    }
}

TEST(PelindorEnvironmentTest, InstalledAddonRecordsGoToTheInstalledResourcesFolder)
{
    TemporaryDevice device;
    PelindorEnvironment::setupStorageLayout();
    // Takes the folder from StoragePaths, so the layout has to be set first.
    PelindorEnvironment::setupInstalledAddonRecords();
    BaseAutoreleasePool pool;
    EXPECT_EQ(std::string(BaseInstalledAddon::recordPathForKey(BaseString::stringWithCString("ch.quorvik.osm.fra"))->cString()),
              device.home() + "/Library/Private Documents/Installed Resources/ch.quorvik.osm.fra.bir");
    // The folder is static state; clearing it keeps this device's path from reaching later tests.
    BaseInstalledAddon::setStorageFolder(nullptr);
}

TEST(PelindorEnvironmentTest, AnOldLowerCaseDatabasesFolderIsRenamedAtEveryStart)
{
    TemporaryDevice device;
    const std::string documents = device.home() + "/Documents";
    // Only the lower-case folder is populated at first, so the move has a free target and the file
    // must arrive with its content unchanged.
    TemporaryDevice::writeFile(documents + "/databases/UserDatabase.sql", "user data");
    PelindorEnvironment::setupStorageLayout();
    EXPECT_FALSE(std::filesystem::exists(documents + "/databases"));
    EXPECT_EQ(TemporaryDevice::readFile(documents + "/Databases/UserDatabase.sql"), "user data");

    // Both names present: the rename fails, nothing is lost and start-up goes on.
    TemporaryDevice::writeFile(documents + "/databases/other.sql", "x");
    // The second run stands for a later start of the application.
    PelindorEnvironment::setupStorageLayout();
    EXPECT_EQ(TemporaryDevice::readFile(documents + "/Databases/UserDatabase.sql"), "user data");
    // Either location is accepted: what matters is that other.sql survives, not which folder holds
    // it.
    EXPECT_TRUE(std::filesystem::exists(documents + "/databases/other.sql") ||
                std::filesystem::exists(documents + "/Databases/other.sql"));
}

}  // namespace
