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

private:
    int shownMask_ = 0;
};
