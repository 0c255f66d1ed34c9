#include "app/map/MapTile.h"

#include "app/map/TileCanvas.h"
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
