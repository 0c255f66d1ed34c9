/*
 * Lets the user tick which waypoint types the map shows and reach the aerodromes filter. Each
 * offered type code is one bit of a 32-bit mask. Appearing reads the mask from the user defaults
 * into shownMask_, the model turns its bits into ticks, and disappearing gathers the ticks back
 * into a mask. That mask then goes to the defaults, the waypoint cache and the map state, so
 * nothing is passed on from here while the screen is still showing.
 */
#include "app/map/WaypointsOptionsController.h"

#include "app/aerodata/PlatformWaypointsCache.h"
#include "app/aerodata/WaypointVocabulary.h"
#include "app/common/AppContext.h"
#include "app/common/RunwayFilter.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "app/map/MapState.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

namespace {

constexpr char kFilterKey[] = "filteredMask";
constexpr char kRunwayRow[] = "runwaysFilter";
// The types offered, in the order shown: aerodromes, user points and fixes, then the beacons.
constexpr int kTypes[] = {1, 4, 5, 3, 2, 8, 10, 11, 12, 13, 14, 15, 16};

// Row key of a type, such as "type4" for code 4. The form, the model and selectedMask share this
// one spelling, which keeps a tick and its mask bit matched.
std::string typeKey(int code) { return "type" + std::to_string(code); }

// The runway filter's current choice; an index out of its range shows nothing.
std::string runwayFilterText()
{
    // The range is tested on the signed value before the cast, so a negative setting cannot turn
    // into a huge index.
    const long long index = Units::sharedUnits().integerForKey(SettingKeys::kRunwaysFilterKey);
    const std::vector<std::string>& values = RunwayFilter::values();
    return index >= 0 && index < static_cast<long long>(values.size()) ? values[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

std::function<Ref<UIViewController>()>& runwayFilterController()
{
    // Never destroyed: installed once at start-up, asked until the process ends.
    static std::function<Ref<UIViewController>()>& make = *new std::function<Ref<UIViewController>()>();
    return make;
}

// A code without a text entry in the vocabulary is shown as its number, so its row still has a
// label.
std::string typeName(int code)
{
    auto* name = dynamic_cast<NSString*>(
        WaypointVocabulary::types()->objectForKey(NSNumber::numberWithLongLong(code).get()).get());
    return name ? name->text() : std::to_string(code);
}

}  // namespace

std::span<const int> WaypointsOptionsController::shownTypes() { return kTypes; }

void WaypointsOptionsController::setRunwayFilterController(std::function<Ref<UIViewController>()> make)
{
    runwayFilterController() = std::move(make);
}

Ref<WaypointsOptionsController> WaypointsOptionsController::tempWaypointsOptionsController(const AppContext* context)
{
    return makeRef<WaypointsOptionsController>(context);
}

// The screen's own texts are shown as they stand.
WaypointsOptionsController::WaypointsOptionsController(const AppContext* context)
    : AbstractOptionsTableController(context, nullptr)
{
    setTitle(nsString("Waypoints options"));
    FormRow runways = FormRow::disclosure(kRunwayRow, "Aerodromes filter");
    runways.image = "Airfields filter";
    std::vector<FormRow> types;
    for (int code : kTypes)
        types.push_back(FormRow::check(typeKey(code), typeName(code)));
    // The aerodromes row leads: it is the one a pilot comes back to.
    setSections({{"Aerodromes options", {runways}}, {"Displayed types", types}});
    // Cells are addressed by row key, so the sections have to be in place first.
    for (int code : kTypes)
        cell(typeKey(code))->imageView()->setImage(WaypointVocabulary::imageForType(code));
    // Ticks are read from shownMask_, not from the defaults, so viewWillAppear must set it before
    // it loads the form. A key that matches no row gives an empty value.
    setModel(
        [this](const FormRow& row) -> FormValue {
            if (row.key == kRunwayRow)
                return runwayFilterText();
            for (int code : kTypes)
                if (row.key == typeKey(code))
                    return (shownMask_ & (1u << code)) != 0;
            return {};
        },
        {});
    setListener([this](const FormRow& row) {
        if (row.key == kRunwayRow)
            openRunwayFilter();
    });
}

void WaypointsOptionsController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    // A missing value, or one that is not a number, counts as a first run: the default mask is
    // stored at once and used.
    auto* stored = dynamic_cast<NSNumber*>(defaults->objectForKey(nsString(kFilterKey).get()).get());
    if (!stored) {
        defaults->setObject(NSNumber::numberWithLongLong(kFirstRunMask), nsString(kFilterKey));
        defaults->synchronize();
    }
    shownMask_ = stored ? static_cast<uint32_t>(stored->longLongValue()) : kFirstRunMask;
    // Back from the runway filter, the row shows the new choice.
    load();
}

void WaypointsOptionsController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    const uint32_t mask = selectedMask();
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    defaults->setObject(NSNumber::numberWithLongLong(mask), nsString(kFilterKey));
    defaults->synchronize();
    PlatformWaypointsCache* cache = PlatformWaypointsCache::sharedCache();
    cache->setWaypointsMask(static_cast<int>(mask));
    cache->flushCache();
    // The map draws again when its state changes.
    mapState().setFilteredMask(mask);
}

// Rebuilds the mask from the ticks: with types 1 and 4 alone ticked it is 2 + 16 = 18. Bits of
// codes outside kTypes come out clear, whatever was stored before.
uint32_t WaypointsOptionsController::selectedMask() const
{
    uint32_t mask = 0;
    for (int code : kTypes) {
        const FormValue ticked = value(typeKey(code));
        // A value that holds no bool counts as not ticked.
        if (const bool* on = std::get_if<bool>(&ticked); on && *on)
            mask |= 1u << code;
    }
    return mask;
}

void WaypointsOptionsController::openRunwayFilter()
{
    // The context's command wins over the installed maker, which also steps in when the context
    // has no such command.
    const AppContext* given = context();
    if (given && given->commands.runwayFilterController)
        push(given->commands.runwayFilterController());
    else if (runwayFilterController())
        push(runwayFilterController()());
}
