// Raster tiles on screen: their layers, the shared queue that makes their
// pictures, and what happens to a tile that leaves the screen early.
#include "app/map/MapTile.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/map/MapManager.h"
#include "app/map/MapSourceList.h"
#include "app/map/MapSourceTestSupport.h"
#include "pelindor/maprender/MapPackageTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"

namespace {

constexpr char kKey[] = "/8/46/16_8.0000_46.0000.png";
constexpr Rgba kTileColour {30, 140, 60, 255};

// A source with one colour for every tile; while closed, each request waits
// at its gate until the test opens it.
class GatedSource : public app::MapSourceAbstract {
public:
    GatedSource()
    {
        TileCanvas canvas(512, 512);
        canvas.fill(UIColor::colorWithRed(kTileColour.r / 255.0, kTileColour.g / 255.0, kTileColour.b / 255.0, 1).get());
        picture_ = canvas.image();
        (void)setActive(true);
    }
    void closeGate()
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits until a request stands at the gate.
    void awaitWaiting(int count)
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return waiting_ >= count; });
    }
    int requests() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

protected:
    bool coversFolder(const TileKey&) const override { return true; }
    Ref<UIImage> storedTile(const TileKey&, Ref<UIImage>* mask) override
    {
        std::unique_lock<std::mutex> hold(lock_);
        ++requests_;
        ++waiting_;
        changed_.notify_all();
        changed_.wait(hold, [&] { return open_; });
        --waiting_;
        *mask = nullptr;
        return picture_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0, requests_ = 0;
    Ref<UIImage> picture_;
};

class MapTileLayerTest : public ::testing::Test {
protected:
    MapTileLayerTest() { sources->addSource(source); }
    ~MapTileLayerTest() override
    {
        source->openGate();
        settle();
    }
    // Every tile job done and its picture handed to its layer.
    static void settle()
    {
        MapTile::tilesOperationQueue()->waitUntilAllOperationsAreFinished();
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }
    static Rgba centreOf(CALayer* layer)
    {
        return layer->contents() ? PicturePixels(Ref<UIImage>(layer->contents())).at(256, 256) : Rgba {0, 0, 0, 0};
    }

    BaseAutoreleasePool pool;
    TemporaryDevice device;
    Ref<GatedSource> source = makeRef<GatedSource>();
    Ref<app::MapSourceList> sources = makeRef<app::MapSourceList>();
    Ref<CALayer> parent = CALayer::layer();
};

TEST_F(MapTileLayerTest, ATileLayerIsPlacedByItsTopLeftCornerAndNeverAnimates)
{
    EXPECT_EQ(MapTile::tilesOperationQueue(), MapTile::tilesOperationQueue());
    EXPECT_EQ(MapTile::tilesOperationQueue()->maxConcurrentOperationCount(), 2);
    Ref<MapTile> tile = MapTile::tileForKey(kKey, 46, 8, 0.25);
    EXPECT_EQ(tile->tileKey(), kKey);
    EXPECT_DOUBLE_EQ(tile->spanW(), 0.25);
    EXPECT_DOUBLE_EQ(tile->spanH(), 0.25);
    PLDLayer* layer = tile->layer();
    EXPECT_EQ(layer->bounds().size.width, 512);
    EXPECT_EQ(layer->frame().origin.x, 0);
    EXPECT_EQ(layer->actions(), PLDLayer::nullActions());

    tile->setFrame(CGRectMake(-100, 40, 300, 300));
    EXPECT_EQ(layer->frame().origin.x, -100);
    EXPECT_EQ(layer->frame().origin.y, 40);
    EXPECT_EQ(layer->frame().size.width, 300);
    tile->setPosition(CGPointMake(12, -7));
    EXPECT_EQ(layer->frame().origin.x, 12);
    EXPECT_EQ(layer->frame().origin.y, -7);
    EXPECT_EQ(layer->frame().size.width, 300) << "a move keeps the size";
}

TEST_F(MapTileLayerTest, BackgroundTilesGoUnderTheOthersAndChartsOnTop)
{
    Ref<MapTile> first = MapTile::tileForKey(kKey, 46, 8, 0.25);
    Ref<MapTile> second = MapTile::tileForKey("/8/46/16_8.2500_46.0000.png", 46, 8.25, 0.25);
    Ref<MapTile> chart = MapTile::tileForKey(device.root() + "/chart.png", 46, 8, 0.1);
    first->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 256, 256), true, sources.get());
    chart->loadTileContentInLayer(parent.get(), CGRectMake(10, 10, 100, 100), false, sources.get());
    second->loadTileContentInLayer(parent.get(), CGRectMake(256, 0, 256, 256), true, sources.get());
    const auto& order = parent->sublayers();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].get(), second->layer());
    EXPECT_EQ(order[1].get(), first->layer());
    EXPECT_EQ(order[2].get(), chart->layer());
    EXPECT_FALSE(first->foreground());
    EXPECT_TRUE(chart->foreground());
    settle();
    EXPECT_EQ(centreOf(first->layer()), kTileColour);
    EXPECT_EQ(centreOf(second->layer()), kTileColour);
}

TEST_F(MapTileLayerTest, APictureIsMadeOnceOffTheMainThreadAndShownOnIt)
{
    source->closeGate();
    Ref<MapTile> tile = MapTile::tileForKey(kKey, 46, 8, 0.25);
    tile->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), true, sources.get());
    source->awaitWaiting(1);  // the main thread goes on while the tile is made
    EXPECT_TRUE(tile->hasPendingImageOperation());
    EXPECT_EQ(tile->layer()->contents(), nullptr) << "the placeholder shows until the picture comes";
    source->openGate();
    MapTile::tilesOperationQueue()->waitUntilAllOperationsAreFinished();
    ASSERT_TRUE(tile->layerImage());
    EXPECT_FALSE(tile->hasPendingImageOperation());
    EXPECT_EQ(tile->layer()->contents(), nullptr) << "layers change on the main thread only";
    settle();
    EXPECT_EQ(centreOf(tile->layer()), kTileColour);

    tile->loadFromManager(sources.get());
    settle();
    EXPECT_EQ(source->requests(), 1) << "a tile with a picture is not made again";
}

TEST_F(MapTileLayerTest, AChartTileShowsItsPictureFileOrStaysEmptyWithoutIt)
{
    const std::string path = device.root() + "/chart.png";
    {
        std::ofstream out(path, std::ios::binary);
        out << solidPng({200, 40, 40, 255}, 512);
    }
    Ref<MapTile> chart = MapTile::tileForKey(path, 43.6, 7.2, 0.1);
    Ref<MapTile> missing = MapTile::tileForKey(device.root() + "/none.png", 43.6, 7.2, 0.1);
    chart->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), false, sources.get());
    missing->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), false, sources.get());
    settle();
    EXPECT_EQ(centreOf(chart->layer()), (Rgba {200, 40, 40, 255}));
    EXPECT_EQ(missing->layer()->contents(), nullptr);
    EXPECT_EQ(missing->layerImage(), nullptr);
    EXPECT_EQ(source->requests(), 0) << "chart tiles never ask the map sources";
}

TEST_F(MapTileLayerTest, ATileDiscardedEarlyCancelsItsPendingJobAndDropsARunningOnesPicture)
{
    source->closeGate();
    // Two running jobs hold both workers (one at the gate, one waiting for
    // the sources, which answer one request at a time); the third waits.
    Ref<MapTile> running = MapTile::tileForKey(kKey, 46, 8, 0.25);
    Ref<MapTile> other = MapTile::tileForKey("/8/46/16_8.2500_46.0000.png", 46, 8.25, 0.25);
    Ref<MapTile> pending = MapTile::tileForKey("/8/46/16_8.5000_46.0000.png", 46, 8.5, 0.25);
    // The first at the gate must be `running`: the job that reaches it first
    // keeps the others from the sources.
    running->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), true, sources.get());
    source->awaitWaiting(1);
    for (const Ref<MapTile>& tile : {other, pending})
        tile->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), true, sources.get());
    ASSERT_EQ(source->requests(), 1);

    PLDLayer* runningLayer = running->layer();
    running->discard();
    pending->discard();
    EXPECT_EQ(runningLayer->superlayer(), nullptr);
    EXPECT_EQ(pending->layer()->superlayer(), nullptr);
    EXPECT_FALSE(pending->hasPendingImageOperation());
    source->openGate();
    settle();
    EXPECT_EQ(source->requests(), 2) << "the cancelled job never ran";
    EXPECT_EQ(running->layer()->contents(), nullptr) << "a discarded tile shows nothing";
    EXPECT_EQ(pending->layerImage(), nullptr);
    EXPECT_EQ(centreOf(other->layer()), kTileColour);
}

TEST_F(MapTileLayerTest, ReleasingATileUnderARunningJobNeverWaitsAndTheJobFreesIt)
{
    source->closeGate();
    Ref<CALayer> layer;
    {
        Ref<MapTile> tile = MapTile::tileForKey(kKey, 46, 8, 0.25);
        tile->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), true, sources.get());
        source->awaitWaiting(1);
        layer = Ref<CALayer>(tile->layer());
        tile->discard();
        // The last reference of the main thread goes while the job still
        // runs (it would deadlock if the tile waited for it).
    }
    EXPECT_GT(layer->retainCount(), 1) << "the running job still holds the tile and so its layer";
    source->openGate();
    settle();
    EXPECT_EQ(layer->retainCount(), 1) << "the tile went with its job";
    EXPECT_EQ(layer->contents(), nullptr);
}

TEST_F(MapTileLayerTest, AMapManagerGoneUnderARunningTileJobLeavesTheJobItsSources)
{
    const std::string root = device.root();
    auto manager = std::make_unique<MapManager>(MapManager::Folders {root + "/map", root + "/addon_maps", root + "/packages"});
    manager->mapSources().addSource(source);
    source->closeGate();
    Ref<MapTile> tile = MapTile::tileForKey(kKey, 46, 8, 0.25);
    tile->loadTileContentInLayer(parent.get(), CGRectMake(0, 0, 512, 512), true, &manager->mapSources());
    source->awaitWaiting(1);
    manager.reset();  // while the job walks the manager's sources
    source->openGate();
    settle();
    EXPECT_EQ(centreOf(tile->layer()), kTileColour) << "the job finished its walk over the sources it held";
}

}  // namespace
