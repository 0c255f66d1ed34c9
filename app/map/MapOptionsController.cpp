/*
 * Builds a two-section form: three controls that edit stored values in place, and six rows that
 * push further option screens. Reading and writing take separate paths. The model lambda turns
 * NSUserDefaults entries into row values, while the listener sends each edit or tap to changed(),
 * which stores the new value or pushes a screen. Both sides choose their branch by comparing
 * row.key, so a new row needs its key handled in each place that concerns it.
 */
#include "app/map/MapOptionsController.h"

#include "app/map/AirspacesOptionsController.h"
#include "app/map/GPSView.h"
#include "app/map/MapBackgroundController.h"
#include "app/map/MapManager.h"
#include "app/map/MapSelectionController.h"
#include "app/map/MapState.h"
#include "app/map/MapWidgetsOptionsController.h"
#include "app/map/ObstaclesOptionsController.h"
#include "app/map/WaypointsOptionsController.h"
#include "kit/ui/UINoEventView.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

constexpr char kShowMapsRow[] = "kShowMaps";
constexpr char kWaypointsRow[] = "kWaypoints";
constexpr char kAirspacesRow[] = "kAirspaces";
constexpr char kWidgetsRow[] = "kWidgets";
constexpr char kMapsRow[] = "maps";
constexpr char kBackgroundRow[] = "kBackgroundColor";
constexpr char kObstaclesRow[] = "kObstacles";

NSObject* stored(const char* key)
{
    return NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get();
}

// One key serves as the row's identity, its localisation key and its image name, so changing a key
// string changes the label and icon as well.
FormRow settingsRow(const char* key)
{
    FormRow row = FormRow::disclosure(key, localized(key));
    row.image = key;
    return row;
}

}  // namespace

Ref<UINavigationController> MapOptionsController::tempController(const AppContext* context, MapManager* maps)
{
    auto navigation = makeRef<UINavigationController>(makeRef<MapOptionsController>(context, maps));
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    return navigation;
}

MapOptionsController::MapOptionsController(const AppContext* context, MapManager* maps)
    : AbstractOptionsTableController(context, maps)
{
    setTitle(nsString(localized("kMapOptions")));
    // The waypoints lead the settings: they are the ones changed in flight.
    setSections({
        {localized("kMapModes"),
         {FormRow::slider(kBrightnessKey, localized("kBrightness"), 0, 1), FormRow::switchRow(kShowMapsRow, localized(kShowMapsRow)),
          FormRow::switchRow(kElevationGraphKey, localized("kElevationGraph"))}},
        {localized("kMapSettings"),
         {settingsRow(kWaypointsRow), settingsRow(kAirspacesRow), settingsRow(kWidgetsRow), settingsRow(kMapsRow),
          settingsRow(kBackgroundRow), settingsRow(kObstaclesRow)}},
    });
    setModel(
        [this](const FormRow& row) -> FormValue {
            if (row.key == kBrightnessKey) {
                auto* number = dynamic_cast<NSNumber*>(stored(kBrightnessKey));
                // A missing entry, or one that is not a number, reads as full brightness.
                return number ? number->doubleValue() : 1.0;
            }
            if (row.key == kShowMapsRow) {
                // The stored flag is the inverse of the switch: it says the terrain is disabled.
                // Nothing stored or a stored false shows the switch on, and a stored true shows it
                // off.
                auto* off = dynamic_cast<NSNumber*>(stored(MapState::kTerrainDisabledKey));
                return !(off && off->boolValue());
            }
            if (row.key == kElevationGraphKey) {
                auto* number = dynamic_cast<NSNumber*>(stored(kElevationGraphKey));
                return number && number->boolValue();
            }
            // The disclosure rows have no value to show.
            return {};
        },
        {});
    setListener([this](const FormRow& row) { changed(row); });
}

UISlider* MapOptionsController::brightnessSlider()
{
    // The cast holds only while the brightness row is built with FormRow::slider; another kind of
    // row would have a different accessory.
    return static_cast<UISlider*>(cell(kBrightnessKey)->accessoryView());
}

void MapOptionsController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    // Runs at each appearance, so a value stored while another screen was on top shows on return.
    load();
    tableView()->reloadData();
}

void MapOptionsController::changed(const FormRow& row)
{
    // Each std::get below must match the type the model returns for that key, double for the
    // slider and bool for the switches; a mismatch throws.
    const FormValue now = value(row.key);
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    if (row.key == kBrightnessKey) {
        brightnessChanged(static_cast<float>(std::get<double>(now)));
    } else if (row.key == kShowMapsRow) {
        // Inverts the switch back into the disabled flag. The flag is set before the flush, so
        // tiles rebuilt afterwards find the new setting.
        mapState().setTerrainDisabled(!std::get<bool>(now));
        maps().flushCachedTiles();
    } else if (row.key == kElevationGraphKey) {
        // Stored first, because the map is then called in the same way for on and off and is not
        // passed the choice.
        defaults->setObject(NSNumber::numberWithBool(std::get<bool>(now)), nsString(kElevationGraphKey));
        // Only a map already made has a place under it to show the profile in.
        if (GPSView* map = GPSView::sharedViewIfMade())
            map->showElevationWindow();
    } else if (row.key == kWaypointsRow) {
        push(WaypointsOptionsController::tempWaypointsOptionsController(context()));
    } else if (row.key == kAirspacesRow) {
        push(AirspacesOptionsController::tempAirspacesOptionsController(context()));
    } else if (row.key == kWidgetsRow) {
        push(MapWidgetsOptionsController::tempWidgetsOptionsController(context()));
    } else if (row.key == kMapsRow) {
        push(MapSelectionController::tempMapSelectionController(context(), givenMaps()));
    } else if (row.key == kBackgroundRow) {
        push(MapBackgroundController::tempBackgroundController(context(), givenMaps()));
    } else if (row.key == kObstaclesRow) {
        push(ObstaclesOptionsController::tempObstaclesOptionsController(context()));
    }
    // Reached from each branch, so brightnessChanged() leaves the synchronising to its caller.
    defaults->synchronize();
}

void MapOptionsController::brightnessChanged(float value)
{
    // The floor applies only where the screen cannot set its own brightness: there 0.05 is stored
    // as 0.1, elsewhere it stays 0.05. The slider itself is not moved here.
    if (value < kMinimumOverlayBrightness && !UIScreen::mainScreen()->respondsToSetBrightness())
        value = kMinimumOverlayBrightness;
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    defaults->setObject(NSNumber::numberWithDouble(value), nsString(kBrightnessKey));
    // Takes no argument, so the new value has to be in the defaults before this call.
    UINoEventView::applyBrightness();
}
