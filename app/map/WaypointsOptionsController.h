// WaypointsOptionsController: the map's waypoint options. Its aerodromes row
// shows the runway filter's current choice and opens the runway filter; the
// type rows tick the waypoint types the map shows ("filteredMask"), written
// with the waypoint cache's mask and the map's when the screen leaves.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "app/map/AbstractOptionsTableController.h"
#include "pelindor/maprender/MapSettings.h"

class WaypointsOptionsController : public AbstractOptionsTableController {
public:
    // The mask a first run shows.
    static constexpr uint32_t kFirstRunMask = MapSettings::kDefaultWaypointsMask;

    // The waypoint type codes offered, in the order shown.
    static std::span<const int> shownTypes();

    // A new screen titled "Waypoints options".
    static Ref<WaypointsOptionsController> tempWaypointsOptionsController(const AppContext* context = nullptr);

    explicit WaypointsOptionsController(const AppContext* context = nullptr);

    // The runway filter's screen, which lives outside the map, installed at
    // start-up for the screens made without a context; without it (and
    // without the context's command) the aerodromes row opens nothing.
    static void setRunwayFilterController(std::function<Ref<UIViewController>()> make);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    uint32_t selectedMask() const;
    void openRunwayFilter();

    uint32_t shownMask_ = 0;
};
