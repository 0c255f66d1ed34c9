/*
 * Builds a two-section form and ties its rows to the user defaults. The constructor declares the
 * rows, hands the form one function that reads each row's value, and registers changed() to write
 * the switch or slider back. Each time the screen appears, the values are loaded, then the switch
 * is forced off and locked if no obstacle database file is found. Leaving the screen posts a
 * notification. The static helpers turn slider steps into stored feet and into text.
 */
#include "app/map/ObstaclesOptionsController.h"

#include <algorithm>
#include <cstdio>

#include "pelindor/aerodata/ObstaclesCache.h"
#include "pelindor/aerodata/ObstaclesLoader.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDate.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr char kDateRow[] = "kDbReleased";
constexpr char kExplanationRow[] = "kMaxVertDist";
constexpr char kAltitudeRow[] = "ALT_FILTER";

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// Null when the key has no value or one that is not a number, so each caller supplies its own
// default. The result is not retained: read it at once and do not keep it.
NSNumber* storedNumber(const char* key)
{
    return dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
}

}  // namespace

Ref<ObstaclesOptionsController> ObstaclesOptionsController::tempObstaclesOptionsController(const AppContext* context)
{
    return makeRef<ObstaclesOptionsController>(context);
}

int ObstaclesOptionsController::storedFeet(double sliderValue)
{
    // The fraction is dropped, so 12.9 stores 1200 ft and 99.9 stores 9900 ft. Only a full 100
    // reaches the show-all value; 10000 ft is never stored.
    const int v = static_cast<int>(sliderValue);
    return v >= kSliderMaximum ? kShowAllFeet : v * 100;
}

std::string ObstaclesOptionsController::filterText(double sliderValue)
{
    // Going through storedFeet() keeps the text in step with what is saved. Only the text is
    // raised to the loader's floor: slider 0 still stores 0 ft.
    const int feet = storedFeet(sliderValue);
    if (feet == kShowAllFeet)
        return localized("kShowAll");
    char text[32];
    std::snprintf(text, sizeof text, "%d ft",
                  std::max(feet, static_cast<int>(ObstaclesLoader::kMinimumAltitudeMargin)));
    return text;
}

ObstaclesOptionsController::ObstaclesOptionsController(const AppContext* context)
    : AbstractOptionsTableController(context, nullptr)
{
    setTitle(nsString(localized("kObstaclesOptions")));
    setSections({
        {"", {FormRow::switchRow(kOnMapKey, localized("kShowObstacles")), FormRow::info(kDateRow, localized(kDateRow))}},
        {localized("kObstaclesFilter"),
         {FormRow::info(kExplanationRow, localized(kExplanationRow)),
          FormRow::slider(kAltitudeRow, "", 0, kSliderMaximum, filterText)}},
    });
    // Each value's type must suit its row, since changed() takes the switch as a bool and the
    // slider as a double.
    setModel(
        [](const FormRow& row) -> FormValue {
            if (row.key == kOnMapKey) {
                NSNumber* on = storedNumber(kOnMapKey);
                return on && on->boolValue();
            }
            if (row.key == kDateRow) {
                const std::string date = databaseDateText();
                return date.empty() ? localized("kObstaclesDbNotInstalled") : date;
            }
            if (row.key == kAltitudeRow) {
                NSNumber* feet = storedNumber(kMaxAltDeltaKey);
                // Whole steps only: a stored 1250 gives 12, and no stored number gives 0. The
                // show-all 40000 gives 400, which lies beyond the slider and is mapped to 100
                // below.
                const long long steps = feet ? feet->longLongValue() / 100 : 0;
                // The show-all value reads back as the top of the slider.
                return steps == kShowAllFeet / 100 ? double(kSliderMaximum) : static_cast<double>(steps);
            }
            return {};
        },
        {});
    setListener([this](const FormRow& row) { changed(row); });
}

std::string ObstaclesOptionsController::databaseDateText()
{
    // Both a database file and a loaded date are needed. If either is missing the text is empty,
    // which the date row shows as not installed; the switch's lock looks at the files alone.
    BaseArray* files = StoragePaths::obstacleDatabaseFiles();
    if (!files || files->count() == 0)
        return {};
    ObstaclesCache* cache = ObstaclesCache::sharedCache();
    BaseDate* date = cache && cache->loader() ? cache->loader()->databaseDate() : nullptr;
    if (!date)
        return {};
    char text[32];
    // Month and day are padded with zeros, as in 2024-03-07.
    std::snprintf(text, sizeof text, "%4u-%02d-%02d", static_cast<unsigned>(date->year()), date->month(), date->day());
    return text;
}

void ObstaclesOptionsController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    load();
    BaseArray* files = StoragePaths::obstacleDatabaseFiles();
    const bool installed = files && files->count() > 0;
    // This comes after load(), so the forced "off" is the last value set. It is also saved, so a
    // database added later finds the setting off until the user turns it on again.
    if (!installed) {
        setValue(kOnMapKey, false);
        NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
        defaults->setObject(NSNumber::numberWithBool(false), nsString(kOnMapKey));
        defaults->synchronize();
    }
    setEnabled(kOnMapKey, installed);
    // The table is reloaded last, once both the value and the lock are settled.
    tableView()->reloadData();
}

void ObstaclesOptionsController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    // Posted on every disappearance, whether or not a setting changed.
    NSNotificationCenter::defaultCenter()->postNotificationName(nsString("UnitsChanged"), Ref<NSObject>(this),
                                                                nullptr);
}

void ObstaclesOptionsController::changed(const FormRow& row)
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    // std::get throws if the value holds another type, so a new row handled here must ask for the
    // type its model value has.
    const FormValue now = value(row.key);
    if (row.key == kOnMapKey)
        defaults->setObject(NSNumber::numberWithBool(std::get<bool>(now)), nsString(kOnMapKey));
    else if (row.key == kAltitudeRow)
        defaults->setObject(NSNumber::numberWithLongLong(storedFeet(std::get<double>(now))), nsString(kMaxAltDeltaKey));
    else
        return;
    // Reached only for the two rows that are stored; other rows have returned above.
    defaults->synchronize();
}
