// The whole road of an add-on: its record loads the product details and
// files from the fake store, queues the missing resources, the download queue
// fetches them (one of them cut off by a lost connection and resumed from
// where it stopped), "DOWNLOAD_COMPLETE" installs each by its extension, and
// the saved record lists what is on the disk. The elevation package is the
// one the demo's package tool makes, and answers its heights once installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/store/AddonsInstaller.h"
#include "pelindor/store/BaseInstalledAddon.h"
#include "pelindor/store/BaseStoreCatalog.h"
#include "pelindor/store/FakeStoreTestSupport.h"
#include "pelindor/store/PackageTestSupport.h"
#include "pelindor/store/StoreTestSupport.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "qlx/client/BaseConnectivityManager.h"
#include "qlx/client/BaseCurlHttpRequest.h"
#include "qlx/client/RequestedItem.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/testing/BaseStringText.h"
#include "terrain_engine/space/TileGrid.h"
#include "tools/map_package/PackageOutput.h"
#include "tools/map_package/TerrainWrapper.h"
#include "tools/terrain_package/PackageWriter.h"
#include "tools/terrain_package/Surfaces.h"

namespace {

namespace fs = std::filesystem;

const double kArea[4] = {7.0, 46.0, 7.2, 46.2};
const std::vector<Bump> kBumps = {{7.08, 46.12, 1500, 0.025}};
// Seconds the throttled download takes whole: long enough for the lost
// connection to fall inside it on a loaded machine.
constexpr std::uintmax_t kThrottledSeconds = 3;

// Level 8 tiles in the float encoding over the area: heights within the
// bilinear interpolation's bound of the surface (hx^2/8 max|f_xx| per axis;
// a Gaussian bump's second derivatives peak at H / s^2).
PackageSpec elevationLayout()
{
    PackageSpec layout;
    layout.shortName = "ALPS";
    layout.west = kArea[0];
    layout.south = kArea[1];
    layout.east = kArea[2];
    layout.north = kArea[3];
    layout.levels = {{8, TileStorage::Loose, 5}};
    layout.surface = GaussianSurface(400, kBumps);
    return layout;
}

double interpolationTolerance()
{
    const double h = TileEdge(8) / 16;
    double curvature = 0;
    for (const Bump& bump : kBumps)
        curvature += bump.height / (bump.sigma * bump.sigma);
    return 2 * h * h / 8 * curvature + 1e-3;
}

class AddonInstallEndToEndTest : public ::testing::Test {
protected:
    AddonInstallEndToEndTest()
    {
        (void)AddonsInstaller::sharedInstaller();
        BaseConnectivityManager::sharedManager()->setState(true, true, false);
        BaseEventLoop::mainLoop()->runOnce();
    }
    ~AddonInstallEndToEndTest() override
    {
        BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
        queue->stopAll();
        (void)eventually([&] {
            BaseEventLoop::mainLoop()->runOnce();
            for (uint32_t i = 0; i < queue->count(); ++i) {
                RequestedItem* item = queue->itemAtIndex(i);
                if (item && item->request() && item->request()->state() != BaseThread::Finished)
                    return false;
            }
            return true;
        });
        queue->setPaused(true);
        ElevationSampler::sharedSampler()->reload();  // the folders go with the test
    }

    // Ticks the main loop until the condition holds, within `bounds` times
    // the tests' bound.
    static bool tickUntil(const std::function<bool()>& condition, int bounds = 1)
    {
        for (int round = 0; round < bounds; ++round)
            if (eventually([&] {
                    BaseEventLoop::mainLoop()->runOnce();
                    return condition();
                }))
                return true;
        return false;
    }
    // The saved record as the device keeps it.
    BaseDictionary* savedRecord(const std::string& addon)
    {
        const std::string bytes = StoreFolders::read(store.path("Installed resources/" + addon + ".bir"));
        auto* buffer = new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return BaseInstalledAddon::recordFromBuffer(buffer);
    }

    BaseAutoreleasePool pool;
    StoreFolders store;
    NotificationRecorder recorder {{"MAP_MANAGER_NEW_MAP_AVAILABLE", "PATH_DID_CHANGE", "_show_user_alert_notification"}};
};

TEST_F(AddonInstallEndToEndTest, AnAddonIsFetchedResumedInstalledAndRecorded)
{
    const std::string addon = StoreFolders::uniqueKey("ch.quorvik.dem_free.");
    const std::string files = store.path("served");
    fs::create_directories(files);

    // The elevation package as the demo makes it: terrain files of a known
    // surface, wrapped by the package tool.
    const PackageSpec layout = elevationLayout();
    const std::string terrain = store.path("terrain");
    fs::create_directories(terrain);
    ASSERT_FALSE(WritePackage(terrain, layout).empty());
    PackagePlan plan = TerrainWrapper::wrap(terrain, TerrainWrapper::Kind::Elevation, "alps");
    ASSERT_FALSE(plan.files.empty());
    std::string error;
    ASSERT_TRUE(PackageOutput::write(plan, files, error)) << error;
    std::set<std::string> terrainFiles;
    for (const PackagePlan::File& file : plan.files)
        terrainFiles.insert((fs::path(file.context) / file.name).string());

    store.write("served/sheet.hpk", std::string(90000, 'm') + "a map sheet");
    PackageWriter charts("LSGG charts", "1");
    charts.addFile("LSGG charts", "LSGG_vac.pdf", "an approach chart");
    store.write("served/charts.apk", charts.bytes());

    // What each resource of the add-on is, how the fake serves it, and where
    // it must land.
    struct Resource {
        std::string suffix;
        std::string file;
        std::string mode;
        std::string installedAt;  // relative to the store's folders
    };
    const std::vector<Resource> resources = {
        {".alps", plan.fileName, "slow", "elevation"},
        {".sheet", "sheet.hpk", "range", "maps/" + addon + ".sheet.hpk"},
        {".charts", "charts.apk", "norange", "vac/LSGG charts"},
    };
    std::string catalog = "{\"bundles\": [{\"key\": \"" + addon + "\", \"name\": \"Alps terrain\", \"type\": \"free\"}],"
                          " \"resources\": [";
    for (std::size_t i = 0; i < resources.size(); ++i)
        catalog += std::string(i ? ", " : "") + "{\"key\": \"" + addon + resources[i].suffix + "\", \"name\": \"" +
                   resources[i].file + "\", \"timestamp\": 1365292800, \"file\": \"" + resources[i].file +
                   "\", \"mode\": \"" + resources[i].mode + "\"}";
    catalog += "]}";
    const std::string catalogFile = store.write("catalog.json", catalog);
    const std::uintmax_t throttle =
        std::max<std::uintmax_t>(1000, fs::file_size(files + "/" + plan.fileName) / kThrottledSeconds);
    FakeStore fake({"--catalog", catalogFile, "--files", files, "--throttle", std::to_string(throttle)});
    ASSERT_TRUE(fake.ok()) << "the fake store did not start";
    BaseRef<BaseStoreCatalog> service = adoptRef(new BaseStoreCatalog(baseString(fake.catalogBaseURL()), nullptr, true));
    AddonCatalog::setShared(service.get());

    ElevationSampler* sampler = ElevationSampler::sharedSampler();
    sampler->reload();
    ASSERT_EQ(sampler->elevationAt(kBumps[0].lat, kBumps[0].lon), ElevationSampler::kNoElevation);

    // The record learns what the catalogue holds and queues what is missing.
    BaseInstalledAddon* record = BaseInstalledAddon::addonForKey(baseString(addon));
    ASSERT_TRUE(record->loadProductDetails());
    EXPECT_EQ(textOf(record->name()), "Alps terrain");
    ASSERT_EQ(record->missingCount(), resources.size());
    std::map<std::string, std::string> catalogHash;
    for (const Resource& resource : resources) {
        BaseDictionary* item = record->catalogResource(baseString(addon + resource.suffix));
        ASSERT_NE(item, nullptr) << resource.suffix;
        catalogHash[resource.suffix] = textOf(item->stringForCStringKey("hash", nullptr));
        EXPECT_EQ(catalogHash[resource.suffix], md5sum(files + "/" + resource.file)) << resource.suffix;
    }
    record->installMissingResources();
    BaseCurlDownloadQueue* queue = BaseCurlDownloadQueue::sharedQueue();
    ASSERT_EQ(queue->count(), resources.size());

    // The throttled download loses the connection part-way, then resumes.
    queue->setPaused(false);
    queue->startNext();
    const std::string partial = store.path("tmp/" + addon + ".alps.epk");
    ASSERT_TRUE(tickUntil([&] {
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(partial, missing);
        return !missing && size > 0;
    })) << "the throttled download never started";
    BaseConnectivityManager::sharedManager()->setState(true, false, false);
    ASSERT_TRUE(tickUntil([&] {
        BaseAutoreleasePool ticking;
        for (uint32_t i = 0; i < queue->count(); ++i)
            if (queue->itemAtIndex(i)->state() == DownloadStateDownloading)
                return false;
        return true;
    }));
    ASSERT_TRUE(fs::exists(partial)) << [&] {
        std::string text = testing::PrintToString(treeBelow(store.path("tmp"))) + " " + testing::PrintToString(fake.requests());
        for (uint32_t i = 0; i < queue->count(); ++i)
            text += " " + textOf(queue->itemAtIndex(i)->url()) + "=" + std::to_string(queue->itemAtIndex(i)->state());
        return text;
    }();
    const auto cutAt = fs::file_size(partial);
    ASSERT_GT(cutAt, 0u);
    ASSERT_LT(cutAt, fs::file_size(files + "/" + plan.fileName)) << "the download ended before the connection went";
    BaseConnectivityManager::sharedManager()->setState(true, true, false);

    // Three downloads, one of them throttled, and their installs: a generous guard.
    ASSERT_TRUE(tickUntil([&] { return queue->count() == 0; }, 3)) << "not every download was installed";
    EXPECT_TRUE(recorder.seen.size() >= 2u);
    for (const std::string& seen : recorder.seen)
        EXPECT_EQ(seen.find("_show_user_alert_notification"), std::string::npos) << seen;

    // The cut-off download went on from its last byte.
    const std::vector<std::string> requests = fake.requests();
    const std::string slow = "/files/slow/" + plan.fileName;
    EXPECT_EQ(std::count(requests.begin(), requests.end(), slow + " -"), 1) << testing::PrintToString(requests);
    const std::string resumed = slow + " bytes=";
    const auto resumption = std::find_if(requests.begin(), requests.end(), [&](const std::string& request) {
        return request.rfind(resumed, 0) == 0;
    });
    ASSERT_NE(resumption, requests.end()) << testing::PrintToString(requests);
    const long long from = std::stoll(resumption->substr(resumed.size()));
    EXPECT_GT(from, 0);
    EXPECT_LT(from, static_cast<long long>(fs::file_size(files + "/" + plan.fileName)));

    // Every resource is in its folder, announced, and in the saved record with
    // its files and the catalogue's hash; the totals are the files' sizes.
    EXPECT_EQ(treeBelow(store.path("elevation")), [&] {
        std::set<std::string> expected = terrainFiles;
        for (const std::string& file : terrainFiles)
            for (fs::path folder = fs::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
                expected.insert(folder.string());
        return expected;
    }());
    EXPECT_EQ(StoreFolders::read(store.path("maps/" + addon + ".sheet.hpk")),
              StoreFolders::read(files + "/sheet.hpk"));
    EXPECT_EQ(md5sum(store.path("maps/" + addon + ".sheet.hpk")), catalogHash[".sheet"]);
    EXPECT_EQ(treeBelow(store.path("vac/LSGG charts")), std::set<std::string> {"LSGG_vac.pdf"});
    EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(),
                        "MAP_MANAGER_NEW_MAP_AVAILABLE path=" + store.path("maps/" + addon + ".sheet.hpk")),
              recorder.seen.end());
    EXPECT_NE(std::find(recorder.seen.begin(), recorder.seen.end(),
                        "PATH_DID_CHANGE PATH_DID_CHANGE_PATH=" + store.path("vac/LSGG charts")),
              recorder.seen.end());

    BaseDictionary* saved = savedRecord(addon);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->count(), resources.size());
    uint64_t onDisk = 0;
    for (const Resource& resource : resources) {
        SCOPED_TRACE(resource.suffix);
        EXPECT_EQ(record->resourceState(baseString(addon + resource.suffix)), 2);
        auto* entry = dynamic_cast<BaseDictionary*>(saved->objectForCStringKey((addon + resource.suffix).c_str()));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(textOf(entry->stringForCStringKey("hash", nullptr)), catalogHash[resource.suffix]);
        auto* cluster = dynamic_cast<BaseArray*>(entry->objectForCStringKey("paths-cluster"));
        ASSERT_NE(cluster, nullptr);
        std::set<std::string> listed;
        for (uint32_t i = 0; i < cluster->count(); ++i)
            listed.insert(textOf(static_cast<BaseString*>(cluster->objectAtIndex(i))));
        std::set<std::string> expected;
        if (resource.suffix == ".alps") {
            for (const std::string& file : terrainFiles)
                expected.insert(store.path("elevation/" + file));
        } else {
            expected.insert(store.path(resource.installedAt));
        }
        EXPECT_EQ(listed, expected);
        for (const std::string& path : listed) {
            if (fs::is_regular_file(path)) {
                onDisk += fs::file_size(path);
            } else {
                for (const auto& file : fs::directory_iterator(path))
                    onDisk += fs::file_size(file.path());
            }
        }
    }
    EXPECT_EQ(record->totalSize(), onDisk);
    EXPECT_EQ(record->missingCount(), 0u);
    EXPECT_EQ(record->updateCount(), 0u);
    EXPECT_TRUE(treeBelow(store.path("tmp")).empty()) << "downloads are removed once installed";

    // The terrain was reloaded: the package's heights answer, nothing outside it.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> longitude(kArea[0], kArea[2]), latitude(kArea[1], kArea[3]);
    const double tolerance = interpolationTolerance();
    for (int i = 0; i < 100; ++i) {
        const double lon = longitude(random), lat = latitude(random);
        EXPECT_NEAR(sampler->elevationAt(lat, lon), layout.surface(lon, lat), tolerance) << lon << ", " << lat;
    }
    EXPECT_NEAR(sampler->elevationAt(kBumps[0].lat, kBumps[0].lon), layout.surface(kBumps[0].lon, kBumps[0].lat),
                tolerance);
    EXPECT_EQ(sampler->elevationAt(46.1, 6.5), ElevationSampler::kNoElevation);
    AddonCatalog::setShared(nullptr);
}

} // namespace
