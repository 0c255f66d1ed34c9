#include "app/map/MapBackgroundController.h"

#include "app/map/MapManager.h"
#include "app/map/MapTile.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIColor.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

}  // namespace

Ref<MapBackgroundController> MapBackgroundController::tempBackgroundController(const AppContext* context,
                                                                               MapManager* maps)
{
    return makeRef<MapBackgroundController>(context, maps);
}

MapBackgroundController::MapBackgroundController(const AppContext* context, MapManager* maps)
    : AbstractOptionsTableController(context, maps)
{
    setTitle(nsString(localized("kBackgroundColor")));
    setSections({{"", {FormRow::choice(kBackgroundKey, {localized("White"), localized("kSea"), localized("kCheckerboard")})}}});
    setModel(
        [](const FormRow&) -> FormValue {
            auto* stored = dynamic_cast<NSNumber*>(
                NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kBackgroundKey).get()).get());
            return stored ? static_cast<long>(stored->longLongValue()) : 0L;
        },
        [](const FormRow&, const FormValue& value) {
            NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
            defaults->setObject(NSNumber::numberWithLongLong(std::get_if<long>(&value) ? std::get<long>(value) : 0),
                                nsString(kBackgroundKey));
            defaults->synchronize();
        });
}

void MapBackgroundController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    load();
}

void MapBackgroundController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    save();
    // The next request makes the colour again from the setting.
    MapTile::setDefaultBackgroundColor(nullptr);
    maps().flushCachedTiles();
}
