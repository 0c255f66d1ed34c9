#include "app/map/MapManagerTile.h"

#include <atomic>

#include "platform/foundation/NSOperationQueue.h"
#include "platform/ui/CALayer.h"

namespace {

class EmptyTile : public MapManagerTile {
public:
    explicit EmptyTile(Ref<CALayer> layer) : layer_(std::move(layer)) {}
    CALayer* layer() const override { return layer_.get(); }

private:
    Ref<CALayer> layer_;
};

// Until the tile side is there: jobs run on two workers of its own, and
// tiles keep their place without content.
class TilesStandIn : public MapTileServices {
public:
    TilesStandIn() { queue_->setMaxConcurrentOperationCount(2); }
    void enqueue(std::function<void()> job) override { queue_->addOperationWithBlock(std::move(job)); }
    Ref<MapManagerTile> startTile(const Request&, CALayer* parent, CGRect rect, bool, app::MapSourceList*) override
    {
        Ref<CALayer> layer = CALayer::layer();
        layer->setAnchorPoint(CGPointMake(0, 0));
        layer->setFrame(rect);
        if (parent)
            parent->addSublayer(layer);
        return Ref<MapManagerTile>(new EmptyTile(layer));
    }

private:
    Ref<NSOperationQueue> queue_ = makeRef<NSOperationQueue>();
};

std::atomic<MapTileServices*> installed {nullptr};

} // namespace

MapTileServices* MapTileServices::shared()
{
    static TilesStandIn standIn;
    MapTileServices* services = installed.load();
    return services ? services : &standIn;
}

void MapTileServices::setShared(MapTileServices* services) { installed = services; }
