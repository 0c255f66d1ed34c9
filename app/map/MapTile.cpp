#include "app/map/MapTile.h"

#include "app/map/MapSourceList.h"
#include "app/map/TileCanvas.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CATransaction.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

#include <mutex>

namespace {

// Tile threads read what the main thread replaces: the shared values are
// handed out under a lock.
struct Background {
    std::mutex lock;
    Ref<UIColor> colour;
    Ref<UIImage> image;
};

Background& background()
{
    static Background shared;
    return shared;
}

Ref<UIColor> colourFromSetting()
{
    Ref<NSObject> value = NSUserDefaults::standardUserDefaults()->objectForKey(
        NSString::stringWithUTF8String("noBackgroundColor").get());
    const auto* number = dynamic_cast<const NSNumber*>(value.get());
    const long long setting = number ? number->longLongValue() : 0;
    if (setting == 2)
        return UIColor::clearColor();
    if (setting == 1)
        return UIColor::colorWithRed(0.7019608, 0.8196079, 0.8117647, 1);
    return UIColor::whiteColor();
}

// Under the lock.
const Ref<UIColor>& keptColour(Background& shared)
{
    if (!shared.colour)
        shared.colour = colourFromSetting();
    return shared.colour;
}

Ref<UIColor> makePlaceHolderColor()
{
    if (Ref<UIColor> pattern = UIColor::colorWithPatternImage(UIImage::imageNamed("placeholder_pattern.png")))
        return pattern;
    Diagnostics::report(Diagnostics::Level::warning, "app.map",
                        "The picture \"placeholder_pattern.png\" is missing; the map shows light grey behind its tiles");
    return UIColor::lightGrayColor();
}

} // namespace

Ref<UIColor> MapTile::defaultBackgroundColor()
{
    Background& shared = background();
    std::lock_guard<std::mutex> hold(shared.lock);
    return keptColour(shared);
}

void MapTile::setDefaultBackgroundColor(Ref<UIColor> colour)
{
    Background& shared = background();
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.colour = std::move(colour);
    shared.image = nullptr;
}

Ref<UIImage> MapTile::imageWithDefaultBackgroundColor()
{
    Background& shared = background();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (!shared.image) {
        TileCanvas canvas(32, 32);
        canvas.fill(keptColour(shared).get());
        shared.image = canvas.image();
    }
    return shared.image;
}

Ref<UIColor> MapTile::placeHolderColor()
{
    static const Ref<UIColor> shared = makePlaceHolderColor();
    return shared;
}

NSOperationQueue* MapTile::tilesOperationQueue()
{
    // One queue for the life of the application.
    static NSOperationQueue* const shared = [] {
        auto* queue = new NSOperationQueue();
        queue->retain();
        queue->setMaxConcurrentOperationCount(2);
        return queue;
    }();
    return shared;
}

Ref<MapTile> MapTile::tileForKey(const std::string& key, double latitude, double longitude, double span)
{
    return Ref<MapTile>(new MapTile(key, latitude, longitude, span));
}

MapTile::MapTile(std::string key, double latitude, double longitude, double span)
    : tileKey_(std::move(key)), latitude_(latitude), longitude_(longitude), spanW_(span), spanH_(span),
      layer_(PLDLayer::layer())
{
    layer_->setActions(Ref<NSDictionary>(PLDLayer::nullActions()));
    layer_->setAnchorPoint(CGPointMake(0, 0));
    layer_->setBounds(CGRectMake(0, 0, 512, 512));
    layer_->setPosition(CGPointMake(0, 0));
}

Ref<UIImage> MapTile::layerImage() const
{
    std::lock_guard<std::mutex> hold(stateLock_);
    return layerImage_;
}

bool MapTile::hasPendingImageOperation() const
{
    std::lock_guard<std::mutex> hold(stateLock_);
    return currentImageOperation_ != nullptr;
}

CALayer* MapTile::loadTileContentInLayer(CALayer* parent, CGRect rect, bool inBackground, app::MapSourceList* sources)
{
    setFrame(rect);
    foreground_ = !inBackground;
    loadFromManager(sources);
    if (inBackground)
        parent->insertSublayer(Ref<CALayer>(layer()), 0);
    else
        parent->addSublayer(Ref<CALayer>(layer()));
    return layer();
}

void MapTile::loadFromManager(app::MapSourceList* sources)
{
    std::lock_guard<std::mutex> hold(stateLock_);
    if (layerImage_)
        return;
    // The job holds the tile and the sources it reads: both outlive it,
    // whoever drops them meanwhile, and nothing waits for it.
    Ref<MapTile> self(this);
    Ref<app::MapSourceList> held(sources);
    const unsigned generation = ++operationGeneration_;
    Ref<NSBlockOperation> operation = NSBlockOperation::blockOperationWithBlock(
        [self, held, generation] { self->produceImage(held.get(), generation); });
    if (currentImageOperation_)
        currentImageOperation_->cancel();
    currentImageOperation_ = operation;
    tilesOperationQueue()->addOperation(operation);
}

void MapTile::produceImage(app::MapSourceList* sources, unsigned generation)
{
    std::lock_guard<std::mutex> render(renderLock_);
    if (!discarded_.load()) {
        Ref<UIImage> image = foreground_ ? UIImage::imageWithContentsOfFile(tileKey_)
                                         : (sources ? sources->loadImageFromSource(tileKey_) : nullptr);
        {
            std::lock_guard<std::mutex> hold(stateLock_);
            layerImage_ = std::move(image);
        }
        renderLayerContent();
    }
    std::lock_guard<std::mutex> hold(stateLock_);
    // A job started after this one is still to come.
    if (generation == operationGeneration_)
        currentImageOperation_ = nullptr;
}

void MapTile::renderLayerContent()
{
    Ref<UIImage> image = layerImage();
    if (!image)
        return;
    Ref<MapTile> self(this);
    NSRunLoop::mainRunLoop()->performBlock([self, image] {
        if (!self->discarded())
            self->layer()->setContents(image);
    });
}

void MapTile::setPosition(CGPoint position) { layer()->setPosition(position); }

void MapTile::setFrame(CGRect frame)
{
    PLDLayer* tileLayer = layer();
    tileLayer->setBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
    tileLayer->setPosition(frame.origin);
}

void MapTile::discard()
{
    discarded_.store(true);
    {
        std::lock_guard<std::mutex> hold(stateLock_);
        if (currentImageOperation_)
            currentImageOperation_->cancel();
        currentImageOperation_ = nullptr;
    }
    layer_->removeFromSuperlayer();
}
