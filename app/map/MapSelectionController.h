// MapSelectionController: the map sources in their order, each with its
// switch and its description under its name, dragged into a new order; a
// tap on a map that is off shows its credits. Every reorder and switch goes through
// the source list's own calls, under its lock, since the tile workers walk
// that list meanwhile; at most 100 maps are on at a time. Main thread only.
#pragma once

#include <string>

#include "app/map/AbstractOptionsTableController.h"
#include "platform/ui/UIAlertView.h"

class MapSelectionController : public AbstractOptionsTableController {
public:
    static constexpr int kMaximalActiveMaps = 100;

    // A new screen titled "kMapsSelection" over the given map manager (the
    // shared one without).
    static Ref<MapSelectionController> tempMapSelectionController(const AppContext* context = nullptr,
                                                                   MapManager* maps = nullptr);

    explicit MapSelectionController(const AppContext* context = nullptr, MapManager* maps = nullptr);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    // The alert shown when a map beyond the maximum was turned on; none yet.
    UIAlertView* maximumAlert() const noexcept { return maximumAlert_.get(); }

private:
    // One row per source, in the list's order.
    void showSources();
    void enableMap(std::size_t index, bool on);
    void moveMap(std::size_t from, std::size_t to);

    Ref<UIAlertView> maximumAlert_;
};
