/*
 * Ticks on the screen are turned into a bit mask and back, with one table tying each bit to its
 * row. The stored mask is read into shownMask_ on appearing, the form's getter answers from it,
 * and on leaving a new mask is built from the form's rows. That mask goes to the user defaults
 * first and to the map state last.
 */
#include "app/map/MapWidgetsOptionsController.h"

#include "app/map/ElevationCompositionView.h"
#include "app/map/MapState.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

struct Widget {
    int bit;
    // Serves twice: as the localisation key of the label and as the row's key, by which the getter
    // and the saving loop find the row.
    const char* text;
    const char* image;
};
constexpr Widget kWidgets[] = {
    {MapState::bearingLine, "kBearingLine", "widget_bearingline"},
    {MapState::extendedTrackLine, "kExtendedTrackLine", "widget_trackline"},
    {MapState::labelsOnVectors, "kLabelsOnVectors", "widget_vector_label"},
    {MapState::runwayIdentifiers, "kRunwayIdentifiers", "widget_runways"},
};

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

}  // namespace

Ref<MapWidgetsOptionsController> MapWidgetsOptionsController::tempWidgetsOptionsController(const AppContext* context)
{
    return makeRef<MapWidgetsOptionsController>(context);
}

// The title is shown as it stands.
MapWidgetsOptionsController::MapWidgetsOptionsController(const AppContext* context)
    : AbstractOptionsTableController(context, nullptr)
{
    setTitle(nsString("Widgets options"));
    std::vector<FormRow> rows;
    for (const Widget& widget : kWidgets) {
        FormRow row = FormRow::check(widget.text, localized(widget.text));
        row.image = widget.image;
        rows.push_back(row);
    }
    setSections({{localized("kGuides"), rows}});
    // The second function is left empty, so shownMask_ does not follow the ticks while the screen
    // is open. A row that matches no widget gets an empty value.
    setModel(
        [this](const FormRow& row) -> FormValue {
            for (const Widget& widget : kWidgets)
                if (row.key == widget.text)
                    return (shownMask_ & widget.bit) != 0;
            return {};
        },
        {});
}

double MapWidgetsOptionsController::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath*) { return kRowHeight; }

void MapWidgetsOptionsController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    auto* stored = dynamic_cast<NSNumber*>(
        NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kWidgetsMaskKey).get()).get());
    // A missing entry, or one that is not a number, gives 0 and no box is ticked. The mask has to
    // be in place before load(), since the getter reads it.
    shownMask_ = stored ? static_cast<int>(stored->longLongValue()) : 0;
    load();
}

void MapWidgetsOptionsController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    // Starts from zero, so unticked widgets drop out: with only the first and third rows ticked it
    // ends as bearingLine | labelsOnVectors.
    int mask = 0;
    for (const Widget& widget : kWidgets) {
        const FormValue ticked = value(widget.text);
        if (const bool* on = std::get_if<bool>(&ticked); on && *on)
            mask |= widget.bit;
    }
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    defaults->setObject(NSNumber::numberWithLongLong(mask), nsString(kWidgetsMaskKey));
    defaults->synchronize();
    // The profile's aircraft follows the symbol the widgets choose.
    if (ElevationCompositionView::isDisplayed())
        ElevationCompositionView::sharedView()->loadPlaneImage();
    // The map takes the mask (and the aircraft symbol again) when its state changes.
    mapState().setWidgetMask(mask);
}
