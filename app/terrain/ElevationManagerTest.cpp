#include "app/terrain/ElevationManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/NSStringText.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

constexpr float kNone = ElevationSampler::kNoElevation;
const double kWest[4] = {7.0, 46.0, 7.1, 46.1};
const double kEast[4] = {8.0, 46.0, 8.1, 46.1};

// The shared manager over the shared sampler, reloaded on the test's own
// folders first.
class ElevationManagerTest : public ::testing::Test {
protected:
    ElevationManagerTest() { manager->reload(); }

    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    ElevationManager* manager = ElevationManager::sharedManager();
};

TEST_F(ElevationManagerTest, WithNoPackageEveryQueryAnswersNoElevation)
{
    for (auto [lon, lat] : std::vector<std::pair<double, double>> {{7.05, 46.05}, {0, 0}, {-122.4, 37.8}, {0, 90}})
        EXPECT_EQ(manager->getElevationAtLon(lon, lat), kNone) << lon << ", " << lat;
}

TEST_F(ElevationManagerTest, AnswersThePackagesHeightsLongitudeFirst)
{
    PackageSpec layout = TerrainFoldersTestSupport::elevationPackage("SLOPE", kWest, RampSurface(500, 7, 46, 3000, 1000));
    folders.install(layout);
    manager->reload();
    EXPECT_NEAR(manager->getElevationAtLon(7.02, 46.07), layout.surface(7.02, 46.07), 0.01);
    EXPECT_NEAR(manager->getElevationAtLon(7.09, 46.01), layout.surface(7.09, 46.01), 0.01);
    // Right next to the package's tiles, and with the arguments swapped.
    EXPECT_EQ(manager->getElevationAtLon(7.3, 46.05), kNone);
    EXPECT_EQ(manager->getElevationAtLon(46.05, 7.05), kNone);
}

// The store's order when it deletes a package: unload, delete, reload.
TEST_F(ElevationManagerTest, ADeletedPackageStopsAnsweringAfterReload)
{
    PackageSpec west = TerrainFoldersTestSupport::elevationPackage("WEST", kWest, RampSurface(400, 7, 46, 0, 0));
    PackageSpec east = TerrainFoldersTestSupport::elevationPackage("EAST", kEast, RampSurface(900, 8, 46, 0, 0));
    folders.install(west);
    folders.install(east);
    manager->reload();
    ASSERT_NEAR(manager->getElevationAtLon(7.05, 46.05), 400, 1e-3);

    manager->unloadPackages();
    EXPECT_EQ(manager->getElevationAtLon(8.05, 46.05), kNone);
    folders.remove(west);
    manager->reload();
    EXPECT_EQ(manager->getElevationAtLon(7.05, 46.05), kNone);
    EXPECT_NEAR(manager->getElevationAtLon(8.05, 46.05), 900, 1e-3);

    // Without the unload first, too.
    folders.remove(east);
    manager->reload();
    EXPECT_EQ(manager->getElevationAtLon(8.05, 46.05), kNone);
}

// A batch holds the lock; an unload asked for meanwhile returns only after
// the batch let it go, and the batch's queries all see the packages.
TEST_F(ElevationManagerTest, UnloadWaitsForTheRunningBatch)
{
    folders.install(TerrainFoldersTestSupport::elevationPackage("FLAT", kWest, RampSurface(250, 7, 46, 0, 0)));
    manager->reload();
    std::mutex eventsMutex;
    std::vector<std::string> events;
    auto record = [&](const char* event) {
        std::lock_guard<std::mutex> guard(eventsMutex);
        events.push_back(event);
    };

    Ref<NSLock> lock = manager->elevationLock();
    lock->lock();
    std::atomic<bool> started {false};
    std::thread unloader([&] {
        started = true;
        manager->unloadPackages();
        record("unloaded");
    });
    while (!started)
        std::this_thread::yield();
    bool allAnswered = true;
    for (int i = 0; i < 2000; ++i)
        allAnswered = allAnswered && manager->getElevationAtLon(7.05, 46.0 + 0.1 * i / 2000.0) == 250.0f;
    record("batch done");
    lock->unlock();
    unloader.join();
    EXPECT_TRUE(allAnswered);
    EXPECT_EQ(events, (std::vector<std::string> {"batch done", "unloaded"}));
    EXPECT_EQ(manager->getElevationAtLon(7.05, 46.05), kNone);
}

TEST(ElevationManagerSharedTest, OneManagerOneLock)
{
    ElevationManager* manager = ElevationManager::sharedManager();
    EXPECT_EQ(ElevationManager::sharedManager(), manager);
    ASSERT_TRUE(manager->elevationLock());
    EXPECT_EQ(manager->elevationLock().get(), ElevationManager::sharedManager()->elevationLock().get());
}

// The only test that resolves the folder: it is kept for the process. Files
// of the older layout (the user's documents) end up in the private folder.
TEST(ElevationManagerSharedTest, TheElevationFolderIsResolvedOnceIntoThePrivateDocuments)
{
    TemporaryDevice device;
    DeviceHome::path();
    TemporaryDevice::writeFile(device.home() + "/Documents/Elevation/OLD.zr3", "header");
    Ref<NSString> folder = ElevationManager::elevationDirectory();
    const std::string expected = device.home() + "/Library/Private Documents/Elevation";
    EXPECT_EQ(textOf(folder.get()), expected);
    EXPECT_EQ(TemporaryDevice::readFile(expected + "/OLD.zr3"), "header");
    EXPECT_FALSE(std::filesystem::exists(device.home() + "/Documents/Elevation"));
    EXPECT_EQ(ElevationManager::elevationDirectory().get(), folder.get());
}

}  // namespace
