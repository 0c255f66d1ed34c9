/*
 * Lists a map manager's sources as switch rows that can be dragged into a new order. A row holds
 * only its source's place in the list, as a decimal key, and the model and the switch listener
 * turn that key back into an index. Switches end in enableMap and drags in moveMap; both change
 * the source list first and then tell the manager. Since keys are places, the rows have to be
 * rebuilt after a reorder.
 */
#include "app/map/MapSelectionController.h"

#include "app/map/MapCreditController.h"
#include "app/map/MapManager.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableView.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

Ref<NSString> localized(const char* key) { return localizedNSString(nsString(key).get()); }

std::string rowKey(std::size_t index) { return std::to_string(index); }

}  // namespace

Ref<MapSelectionController> MapSelectionController::tempMapSelectionController(const AppContext* context,
                                                                               MapManager* maps)
{
    return makeRef<MapSelectionController>(context, maps);
}

MapSelectionController::MapSelectionController(const AppContext* context, MapManager* maps)
    : AbstractOptionsTableController(context, maps)
{
    setTitle(localized("kMapsSelection"));
    // The switch state is read from the source itself. A key past the end of the list, left from a
    // longer one, reads as off instead of indexing out of range.
    setModel(
        [this](const FormRow& row) -> FormValue {
            const std::size_t index = std::stoul(row.key);
            const auto sources = this->maps().mapSources().sources();
            return index < sources.size() && sources[index]->isActive();
        },
        {});
    setListener([this](const FormRow& row) {
        // A missing value, or one that is not a bool, counts as off.
        const FormValue on = value(row.key);
        enableMap(std::stoul(row.key), std::get_if<bool>(&on) && std::get<bool>(on));
    });
}

void MapSelectionController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    // Rows are rebuilt on every appearance, so changes made to the list while the screen was
    // hidden show up.
    showSources();
    setEditing(true, false);
    // Dragging keeps the table editing; a tap on a row still reads its credits.
    tableView()->setAllowsSelectionDuringEditing(true);
}

void MapSelectionController::viewWillDisappear(bool animated)
{
    AbstractOptionsTableController::viewWillDisappear(animated);
    maps().saveMapsOrder();
}

void MapSelectionController::showSources()
{
    std::vector<FormRow> rows;
    const auto sources = maps().mapSources().sources();
    for (std::size_t index = 0; index < sources.size(); ++index) {
        FormRow row = FormRow::switchRow(rowKey(index), sources[index]->sourceName());
        row.detail = sources[index]->mapDescription();
        rows.push_back(std::move(row));
    }
    setSections({{localized("kDragToReorder")->text(), rows,
                  [this](std::size_t from, std::size_t to) { moveMap(from, to); }}});
    load();
}

void MapSelectionController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto sources = maps().mapSources().sources();
    // No index path becomes -1, which the range check below turns away before the cast to an
    // unsigned index.
    const long row = indexPath ? indexPath->row() : -1;
    if (row < 0 || static_cast<std::size_t>(row) >= sources.size())
        return;
    // An active map's credits are in the maps panel; a map that is off shows
    // its own here. They are read without switching it on: the tile workers
    // would draw from it meanwhile.
    const app::MapSourceAbstract& source = *sources[static_cast<std::size_t>(row)];
    if (source.isActive())
        return;
    const std::optional<std::string> credit = source.mapCredit();
    if (credit && !credit->empty())
        push(MapCreditController::tempControllerWithTitle(source.sourceName(), *credit));
}

void MapSelectionController::enableMap(std::size_t index, bool on)
{
    MapManager& manager = maps();
    // The limit is checked before the switch takes effect: with 99 active maps one more is
    // accepted, with 100 it is refused and the row goes back to off. Switching off is never
    // limited.
    if (on && manager.activeMapsCount() >= kMaximalActiveMaps) {
        maximumAlert_ = makeRef<UIAlertView>(localized("kMaximalMapCount"), localized("kMaximalMapCountInfo"), nullptr,
                                             localized("cancel"), std::vector<Ref<NSString>>{});
        maximumAlert_->show();
        setValue(rowKey(index), false);
        return;
    }
    // A package that no longer opens stays off.
    if (!manager.mapSources().setSourceActive(index, on))
        setValue(rowKey(index), false);
    // This runs after a failed activation too; only the refusal at the limit returns before it.
    manager.activeMapsListChanged();
}

void MapSelectionController::moveMap(std::size_t from, std::size_t to)
{
    MapManager& manager = maps();
    manager.mapSources().moveSource(from, to);
    // Tiles are composed from the sources in list order, so pictures cached before the move can
    // show the old stacking.
    manager.flushCachedTiles();
    manager.saveMapsOrder();
    // The rows are keyed by place: they follow the list's new order.
    showSources();
}
