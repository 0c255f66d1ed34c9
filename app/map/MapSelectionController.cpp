#include "app/map/MapSelectionController.h"

#include "app/map/MapManager.h"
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
    setModel(
        [this](const FormRow& row) -> FormValue {
            const std::size_t index = std::stoul(row.key);
            const auto sources = this->maps().mapSources().sources();
            return index < sources.size() && sources[index]->isActive();
        },
        {});
    setListener([this](const FormRow& row) {
        const FormValue on = value(row.key);
        enableMap(std::stoul(row.key), std::get_if<bool>(&on) && std::get<bool>(on));
    });
}

void MapSelectionController::viewWillAppear(bool animated)
{
    AbstractOptionsTableController::viewWillAppear(animated);
    showSources();
    setEditing(true, false);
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
    for (std::size_t index = 0; index < sources.size(); ++index)
        rows.push_back(FormRow::switchRow(rowKey(index), sources[index]->sourceName()));
    setSections({{localized("kDragToReorder")->text(), rows,
                  [this](std::size_t from, std::size_t to) { moveMap(from, to); }}});
    load();
}

void MapSelectionController::enableMap(std::size_t index, bool on)
{
    MapManager& manager = maps();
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
    manager.activeMapsListChanged();
}

void MapSelectionController::moveMap(std::size_t from, std::size_t to)
{
    MapManager& manager = maps();
    manager.mapSources().moveSource(from, to);
    manager.flushCachedTiles();
    manager.saveMapsOrder();
    // The rows are keyed by place: they follow the list's new order.
    showSources();
}
