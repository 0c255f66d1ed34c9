// MapPanelsController: the map's three setup panels, each shown centred
// over the map's parent alone: the airspace filter (a button per class,
// tagged with its class code, and the altitude slider 0 … 20 with its
// label), the waypoint types (a button per type, tagged with its code) with
// the terrain (tag 128) and night (tag 129) buttons, and the installed maps
// with their credits. The controls change the map's state and the airspace
// manager's filter. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/map/MapSourceAbstract.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UITableViewDataSource.h"

class MapState;
class OpenAirManager;
class UIControl;
class UILabel;
class UISlider;
class UITableView;
class UITextView;
class UIView;

class MapPanelsController : public NSObject, public UITableViewDataSource {
public:
    static constexpr long kTerrainTag = 128, kNightTag = 129;
    // The slider's value standing for every altitude.
    static constexpr int kAllAltitudes = 20;
    // The airspace search waits this long for the pilot to finish choosing.
    static constexpr double kZoneSearchDelay = 0.75;

    // What the panels ask of the map.
    struct Services {
        // The airspace manager that holds the class mask and altitude filter.
        std::function<OpenAirManager*()> airspaces;
        // The map searches its nearby airspaces again.
        std::function<void()> searchZones;
        // The map drops its cached tiles.
        std::function<void()> flushTiles;
        // The map draws again.
        std::function<void()> redraw;
        // The map sources in their order.
        std::function<std::vector<Ref<app::MapSourceAbstract>>()> sources;
        // Name and credits of each active source.
        std::function<std::vector<std::pair<std::string, std::string>>()> credits;
    };

    MapPanelsController(MapState& state, Services services);
    ~MapPanelsController() override;

    // Each shows its panel over the parent's centre and takes the two others away.
    void zonesPanel(UIView* parent);
    void waypointsPanel(UIView* parent);
    void mapsPanel(UIView* parent);
    // Takes all three away.
    void setOverlaySettings();

    // A class button or the slider changed (a control without a tag: the slider).
    void airspaceFilter(UIControl* control);
    // A type button changed.
    void waypointsFilter(UIControl* control);
    void toggleTerrain();
    void toggleNightMode();

    UIView* settingsView() const noexcept { return settingsView_.get(); }
    UIView* waypointSettingsView() const noexcept { return waypointSettingsView_.get(); }
    UIView* mapManagerSettingsView() const noexcept { return mapManagerSettingsView_.get(); }
    UISlider* altitudeFilter() const noexcept { return altitudeFilter_.get(); }
    UILabel* filterLabel() const noexcept { return filterLabel_.get(); }
    UITableView* installedMapsTable() const noexcept { return installedMapsTable_.get(); }
    UITextView* creditsView() const noexcept { return creditsView_.get(); }

    // The maps list: one row per source, its name and description; the
    // active sources (the ones drawn) are ticked.
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    void makeAirspacePanel();
    void makeWaypointPanel();
    void makeMapsPanel();
    void show(UIView* panel, UIView* parent);
    void markSwitches();

    MapState& state_;
    Services services_;
    Ref<UIView> settingsView_, waypointSettingsView_, mapManagerSettingsView_;
    Ref<UISlider> altitudeFilter_;
    Ref<UILabel> filterLabel_;
    Ref<UITableView> installedMapsTable_;
    Ref<UITextView> creditsView_;
    Ref<NSTimer> pendingZoneSearch_;
    // The sources the list shows, taken when the panel shows.
    std::vector<Ref<app::MapSourceAbstract>> listed_;
};
