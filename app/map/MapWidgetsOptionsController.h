// MapWidgetsOptionsController: the widgets the map draws ("widgetsMask"):
// bearing line, extended track line, labels on vectors, runway identifiers.
// Read when the screen shows; written, and given to the map, when it leaves.
// Main thread only.
#pragma once

#include "app/map/AbstractOptionsTableController.h"

class MapWidgetsOptionsController : public AbstractOptionsTableController {
public:
    static constexpr char kWidgetsMaskKey[] = "widgetsMask";

    // A new screen titled "Widgets options".
    static Ref<MapWidgetsOptionsController> tempWidgetsOptionsController(const AppContext* context = nullptr);

    explicit MapWidgetsOptionsController(const AppContext* context = nullptr);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Rows high enough for the widget pictures.
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    static constexpr double kRowHeight = 64;

private:
    int shownMask_ = 0;
};
