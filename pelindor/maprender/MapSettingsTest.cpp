/*
 * Exercises MapSettings over a private store on a temporary device: seeding, reading the masks,
 * collecting announced packages, and the shared instance. The fixture supplies the store and a
 * watcher that counts the list notifications. Tests write package files into temporary folders and
 * announce them, mostly by calling handleRequest directly and once through the notification
 * centre. Posts made on the main thread are delivered at once, so the counts can be checked right
 * after each call; a post from another thread needs a turn of the loop first.
 */
#include "pelindor/maprender/MapSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pelindor/maprender/MapPackageTestSupport.h"
#include "pelindor/maprender/MapSourcePackage.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/device/BaseDeviceIdentifier.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// Counts the "map_list_changed" notifications of the base library's centre.
class MapListWatcher : public BaseObject {
public:
    // The watcher registers itself for its whole life and leaves the centre in its destructor, so
    // that posts made by a later test do not reach an object that is gone.
    MapListWatcher() { NotificationCenter::defaultCenter()->addObserver(this, baseString("map_list_changed")); }
    ~MapListWatcher() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }

    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject* sender) override
    {
        ++posts;
        // The condition groups as (data || sender) ? 1 : 0, so a post carrying either or both
        // counts once.
        withData += data || sender ? 1 : 0;
        return nullptr;
    }

    int posts = 0;
    int withData = 0;
};

// The dictionary has the shape of a real announcement, with the file under "path". It belongs to
// the current pool, so a caller needs one open.
BaseDictionary* newMapData(const std::string& path)
{
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(baseString(path), "path");
    return data;
}

class MapSettingsTest : public ::testing::Test {
protected:
    // The loop is made outside any test's pool, on the main thread, where
    // its messages are delivered at once.
    static void SetUpTestSuite() { BaseEventLoop::mainLoop(); }

    // Members are constructed before this body runs, so the temporary device is already in place
    // when the identifier is cleared.
    MapSettingsTest() { BaseDeviceIdentifier::sharedIdentifier()->setUniqueId(nullptr); }

    // adoptRef takes over the reference that new created, so the settings die with the returned
    // handle, before the fixture's store and watcher.
    BaseRef<MapSettings> newSettings() { return adoptRef(new MapSettings(store)); }
    int storedInteger(const char* key) { return store->integerForKey(baseString(key)); }

    // The order of these members matters, since they are destroyed in reverse: the watcher leaves
    // the centre first, then the store goes, then the pool releases its objects, and the temporary
    // device goes last.
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    BaseRef<BaseUserDefaults> store = adoptRef(new BaseUserDefaults(0));
    MapListWatcher watcher;
};

// An empty store has no waypoints mask, so the constructor seeds it. 0x3ffffff has the 26 bits 0
// to 25 set. The display options mask is only read with a default.
TEST_F(MapSettingsTest, FirstStartSeedsBothMasksAndSynchronisesTheStore)
{
    auto settings = newSettings();
    EXPECT_EQ(storedInteger("map_settings_waypoints_mask"), 0x3ffffff);
    EXPECT_EQ(storedInteger("zonesFilteredMask"), 60227608);
    EXPECT_FALSE(store->isDirty());
    // A clean store alone would not show where the values went, so the platform's dictionary is
    // read as well. The fallback of -1 equals neither mask, so a missing key fails the check.
    BaseDictionary* platform = BaseUserDefaults::systemUserDefaultsDictionary();
    EXPECT_EQ(platform->intForCStringKey("map_settings_waypoints_mask", -1), 0x3ffffff);
    EXPECT_EQ(platform->intForCStringKey("zonesFilteredMask", -1), 60227608);

    EXPECT_EQ(settings->waypointTypeMask(), 0x3ffffffu);
    EXPECT_EQ(settings->airspaceClassMask(), 60227608u);
    EXPECT_EQ(settings->displayOptionsMask(), 0x100000u);
    // Nothing is collected yet.
    EXPECT_EQ(settings->newPackages()->count(), 0u);
    EXPECT_EQ(settings->newPackageIdentifiers()->count(), 0u);
    EXPECT_EQ(settings->newMapList()->count(), 0u);
}

// Each row stores a waypoints mask of 0x1f, bits 0 to 4, which is enough to stop the seeding. The
// zone value 0x60000018 has bits 3, 4, 29 and 30 set, so it cannot be mistaken for the default.
TEST_F(MapSettingsTest, AStoreWithAWaypointsMaskIsNotSeeded)
{
    const struct {
        bool zones, displayOptions;
        uint32_t airspaceClassMask, displayOptionsMask;
    } cases[] = {
        // Without a zone mask no airspace class is shown until the options are saved.
        {false, false, 0, 0x100000},
        {true, false, 0x60000018, 0x100000},
        {true, true, 0x60000018, 0x5},
    };
    for (const auto& c : cases) {
        // A store for each row keeps the keys written by one case out of the next.
        BaseRef<BaseUserDefaults> own = adoptRef(new BaseUserDefaults(0));
        own->setIntegerForKey(0x1f, baseString("map_settings_waypoints_mask"));
        if (c.zones)
            own->setIntegerForKey(0x60000018, baseString("zonesFilteredMask"));
        if (c.displayOptions)
            own->setIntegerForKey(0x5, baseString("map_settings_display_options_mask"));
        auto settings = adoptRef(new MapSettings(own));
        EXPECT_EQ(settings->waypointTypeMask(), 0x1fu);
        EXPECT_EQ(settings->airspaceClassMask(), c.airspaceClassMask);
        EXPECT_EQ(settings->displayOptionsMask(), c.displayOptionsMask);
        // The zone key must be present only where the row wrote it, which shows that the
        // constructor added nothing.
        EXPECT_EQ(own->hasValueForKey(baseString("zonesFilteredMask")), c.zones);
        EXPECT_EQ(own->integerForKey(baseString("map_settings_waypoints_mask")), 0x1f);
    }
}

// Changes the store behind a living settings object: its masks keep the values read at
// construction. resetDefaults then overwrites both keys although they are present, unlike the
// constructor, which seeds only when the waypoints mask is missing.
TEST_F(MapSettingsTest, MasksAreReadOnceAndResetDefaultsRestoresTheStore)
{
    auto settings = newSettings();
    store->setIntegerForKey(0x7, baseString("map_settings_waypoints_mask"));
    store->setIntegerForKey(0x8, baseString("zonesFilteredMask"));
    EXPECT_EQ(settings->waypointTypeMask(), 0x3ffffffu);
    EXPECT_EQ(settings->airspaceClassMask(), 60227608u);

    settings->resetDefaults();
    EXPECT_EQ(storedInteger("map_settings_waypoints_mask"), 0x3ffffff);
    EXPECT_EQ(storedInteger("zonesFilteredMask"), 60227608);
    EXPECT_FALSE(store->isDirty());
}

// Announces three packages, of which two are accepted: one with a readable name and one that falls
// back to its unique id "test.map". The lists must keep the order of the announcements.
TEST_F(MapSettingsTest, AnnouncedMapPackagesAreActivatedAndListed)
{
    TemporaryFolder maps("map-settings");
    const std::vector<TestStoredFile> files = {{"/8/46/16_8.0000_46.0000.png", solidPng({200, 10, 10, 255})}};
    TestMapPackageWriter().write(maps.file("alps.hpk"), mapPackageHeader(5, 45, 10, 47), files,
                                 TestPackageIndex::scanned);
    TestMapPackageWriter().write(maps.file("unnamed.hpk"), mapPackageHeader(5, 45, 10, 47, {}, nullptr), files,
                                 TestPackageIndex::binary);
    // Without "topLat" the height of the box is unknown, so getBounds() answers false,
    // registerSource() gives 2 instead of 255 and no source is returned.
    auto* noBox = mapPackageHeader(5, 45, 10, 47);
    noBox->removeObjectForCStringKey("topLat");
    TestMapPackageWriter().write(maps.file("nobox.hpk"), noBox, files, TestPackageIndex::scanned);

    auto settings = newSettings();
    const struct {
        const char* file;
        const char* identifier;  // null: not a map package
    } cases[] = {{"alps.hpk", "Test map"}, {"nobox.hpk", nullptr}, {"unnamed.hpk", "test.map"}};
    std::vector<std::string> identifiers;
    for (const auto& c : cases) {
        (void)settings->handleRequest(baseString("MAP_MANAGER_NEW_MAP_AVAILABLE"), newMapData(maps.file(c.file)),
                                      nullptr);
        if (c.identifier)
            identifiers.push_back(c.identifier);
    }
    // The refused package is announced as a list change too, hence three posts for two entries.
    EXPECT_EQ(watcher.posts, 3);

    BaseArray* packages = settings->newPackages();
    BaseArray* names = settings->newPackageIdentifiers();
    BaseArray* list = settings->newMapList();
    ASSERT_EQ(packages->count(), identifiers.size());
    ASSERT_EQ(names->count(), identifiers.size());
    ASSERT_EQ(list->count(), identifiers.size());
    // The same index must mean the same package in all three lists.
    for (uint32_t i = 0; i < identifiers.size(); ++i) {
        auto* package = dynamic_cast<MapSourcePackage*>(packages->objectAtIndex(i));
        ASSERT_NE(package, nullptr);
        EXPECT_TRUE(package->isActive());
        EXPECT_EQ(textOf(static_cast<BaseString*>(names->objectAtIndex(i))), identifiers[i]);
        auto* entry = dynamic_cast<BaseDictionary*>(list->objectAtIndex(i));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->count(), 2u);
        EXPECT_EQ(textOf(entry->stringForCStringKey("name", nullptr)), identifiers[i]);
        EXPECT_EQ(textOf(entry->stringForCStringKey("active", nullptr)), "1");
    }
    // The active package answers its tiles.
    BaseImage* mask = nullptr;
    // Entry 0 is alps.hpk. Its box runs from 5 to 10 degrees east and 45 to 47 north, so it
    // includes 8, 46; level 16 is read directly from the stored file.
    EXPECT_NE(static_cast<MapSourcePackage*>(packages->objectAtIndex(0))
                  ->requestTile(baseString("16_8.0000_46.0000"), &mask),
              nullptr);
}

// The paths fail at different stages: chart.png and upper.HPK have the wrong extension, as the
// comparison with "hpk" respects case, missing.hpk does not exist, and broken.hpk has the right
// extension but no package inside.
TEST_F(MapSettingsTest, AnnouncedFilesThatAreNoMapPackageAddNothingButStillAnnounceTheList)
{
    TemporaryFolder files("map-settings");
    TemporaryFolder::write(files.file("chart.png"), "not a package");
    TemporaryFolder::write(files.file("broken.hpk"), "not a package either");
    TemporaryFolder::write(files.file("upper.HPK"), "");
    std::filesystem::create_directories(files.file("folder.hpk"));
    auto settings = newSettings();
    const std::string paths[] = {
        files.file("chart.png"), files.file("broken.hpk"), files.file("upper.HPK"), files.file("missing.hpk"),
        files.file("folder.hpk"), "", "relative.hpk",
    };
    int expected = 0;
    for (const std::string& path : paths) {
        EXPECT_EQ(settings->handleRequest(baseString("MAP_MANAGER_NEW_MAP_AVAILABLE"), newMapData(path), nullptr),
                  nullptr);
        // The count rises by exactly one per path, so a path that posted twice or not at all is
        // named in the failure.
        EXPECT_EQ(watcher.posts, ++expected) << path;
        EXPECT_EQ(settings->newPackages()->count(), 0u) << path;
        EXPECT_EQ(settings->newPackageIdentifiers()->count(), 0u) << path;
        EXPECT_EQ(settings->newMapList()->count(), 0u) << path;
    }
    // The list notification has neither data nor sender.
    EXPECT_EQ(watcher.withData, 0);
}

TEST_F(MapSettingsTest, OtherNotificationsAndMissingDataAreIgnored)
{
    auto settings = newSettings();
    auto* withoutPath = new (0) BaseDictionary();
    // The key is present but holds a number, to tell a value of the wrong type from a missing one.
    withoutPath->setIntForCStringKey(3, "path", 1);
    const struct {
        const char* name;
        BaseObject* data;
        int posts;
    } cases[] = {
        {"MAP_MANAGER_RELOAD_MAPS", newMapData("/tmp/a.hpk"), 0},
        {"map_list_changed", newMapData("/tmp/a.hpk"), 0},
        {"MAP_MANAGER_NEW_MAP_AVAILABLE", nullptr, 0},
        {"MAP_MANAGER_NEW_MAP_AVAILABLE", baseString("/tmp/a.hpk"), 0},
        {nullptr, newMapData("/tmp/a.hpk"), 0},
        // A dictionary without a path text is still the notification: nothing to add.
        {"MAP_MANAGER_NEW_MAP_AVAILABLE", new (0) BaseDictionary(), 1},
        {"MAP_MANAGER_NEW_MAP_AVAILABLE", withoutPath, 1},
    };
    for (const auto& c : cases) {
        // The watcher keeps counting through the whole table, so each case is measured from the
        // count just before it.
        const int before = watcher.posts;
        EXPECT_EQ(settings->handleRequest(baseString(c.name), c.data, nullptr), nullptr);
        EXPECT_EQ(watcher.posts - before, c.posts) << (c.name ? c.name : "<no name>");
    }
    EXPECT_EQ(settings->newPackages()->count(), 0u);
}

TEST_F(MapSettingsTest, TheInstallersPostReachesTheSettingsThroughTheCentre)
{
    TemporaryFolder files("map-settings");
    TemporaryFolder::write(files.file("broken.hpk"), "x");
    auto post = [&] {
        NotificationCenter::defaultCenter()->postNotification(baseString("MAP_MANAGER_NEW_MAP_AVAILABLE"),
                                                              newMapData(files.file("broken.hpk")), nullptr, nullptr);
    };
    // Other settings objects (the shared one) may listen too: count what
    // this one adds by posting with and without it.
    auto settings = newSettings();
    int before = watcher.posts;
    post();
    const int withSettings = watcher.posts - before;
    // Gives up the only handle, so the second post is heard by the remaining listeners alone. If
    // the shared settings listen as well, the counts are 2 and 1; if not, they are 1 and 0. The
    // difference is 1 in both cases.
    settings = nullptr;
    before = watcher.posts;
    post();
    EXPECT_EQ(withSettings - (watcher.posts - before), 1);
}

// The path names no package, which is enough here because the list change is posted anyway. The
// message waits in the main loop until that loop runs.
TEST_F(MapSettingsTest, AnAnnouncementOnAnotherThreadReachesTheMainThreadOnTheNextTick)
{
    auto settings = newSettings();
    std::thread installer([&] {
        // The objects of this announcement go into a pool opened on the thread itself, not into
        // the fixture's.
        BaseAutoreleasePool threadPool;
        (void)settings->handleRequest(baseString("MAP_MANAGER_NEW_MAP_AVAILABLE"), newMapData("/nowhere/a.png"),
                                      nullptr);
    });
    // Joining first makes the zero below meaningful: the request has finished, and its message is
    // still waiting.
    installer.join();
    EXPECT_EQ(watcher.posts, 0);
    BaseEventLoop::mainLoop()->runOnce();
    EXPECT_EQ(watcher.posts, 1);
}

// Works without the fixture, because the shared instance uses the shared store and not a private
// one. Eight threads race to make the instance and must all receive the same pointer.
TEST(MapSettingsSharedTest, OneInstanceOverTheSharedStoreSeeded)
{
    // Made here first, so that none of the threads below is the one to create the main loop.
    BaseEventLoop::mainLoop();
    TemporaryDevice device;
    BaseAutoreleasePool pool;
    std::array<MapSettings*, 8> seen {};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            BaseAutoreleasePool threadPool;
            // Each thread writes only its own slot, and the slots are read after the joins, so the
            // array needs no lock.
            seen[t] = MapSettings::sharedInstance();
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (MapSettings* instance : seen)
        EXPECT_EQ(instance, seen[0]);
    EXPECT_EQ(MapSettings::sharedInstance(), seen[0]);
    EXPECT_TRUE(BaseUserDefaults::standardUserDefaults(1)->hasValueForKey(baseString("map_settings_waypoints_mask")));
}

} // namespace
