#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/map/CalibratedChart.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"

class ApproachChartsView;
class MapManager;

// Finds the approach charts of aerodromes and picks the calibrated chart
// the map shows: in the automatic modes ("autoAppCharts": departure and
// arrival, every route point, or the nearest aerodrome) the chart of the
// nearest relevant aerodrome within twice the chart's radius. Chart folders
// hold one sub-folder per aerodrome; chart PDFs are imported into the user's
// folder. The chart choice runs on the main thread; the virtual-file calls
// (list, delete, import) only touch files and may come from any thread.
class ApproachChartsManager {
public:
    struct Folders {
        std::string vfr;  // "app_charts"
        std::string ifr;  // "app_charts_ifr"
        std::string user; // the user's chart folder in the documents
        // The private persistent folders (the caches' when they cannot move)
        // with the documents' chart folder given.
        static Folders standard(const std::string& userChartsFolder);
    };
    // How aerodromes are looked up (the waypoint database in the application).
    struct Airports {
        std::function<Ref<NSMutableDictionary>()> findNearestLandingArea;
        std::function<Ref<NSMutableDictionary>(const std::string& identifier)> findAirportWithIdent;
    };
    // One chart folder as the transfer page lists it.
    struct VirtualFile {
        std::string fileName;
        std::string fileId;
        std::string fileDescription;
    };

    // The one the application makes at launch (with the shared map manager,
    // the standard folders and the waypoint database) and installs; null
    // before.
    static ApproachChartsManager* sharedManager();
    static void setSharedManager(ApproachChartsManager* manager);
    // The option texts of "autoAppCharts", in the order of its values.
    static const std::vector<std::string>& values();

    // Reads "autoAppCharts", listens for unit changes and starts the
    // 10-second search for the nearest aerodrome on the main run loop.
    ApproachChartsManager(MapManager& map, Folders folders, Airports airports);
    ~ApproachChartsManager();
    ApproachChartsManager(const ApproachChartsManager&) = delete;
    ApproachChartsManager& operator=(const ApproachChartsManager&) = delete;

    const Folders& folders() const noexcept { return folders_; }
    int autoDisplayApp() const noexcept { return autoDisplayApp_; }
    void reloadSettings();
    void updateNearest();
    void setNearestAirport(Ref<NSMutableDictionary> airport);
    // The waypoints of the active route, first to last.
    void setSourceAndDestinationWaypoint(const std::vector<Ref<NSDictionary>>& waypoints);
    void setManualMode(bool manual) noexcept { manualMode_ = manual; }
    // Identifier -> a copy of the relevant aerodrome's waypoint with
    // "charts", its calibrated charts (radius ascending).
    const std::map<std::string, Ref<NSMutableDictionary>>& relatedWaypoints() const noexcept
    {
        return relatedWaypoints_;
    }

    // The calibrated charts of the aerodrome's folder by ascending radius;
    // none for an empty identifier or a missing folder.
    std::vector<Ref<CalibratedChart>> approachChartsForIdentifier(const std::string& identifier) const;
    std::vector<Ref<CalibratedChart>> ifr_approachChartsForIdentifier(const std::string& identifier) const;
    // The aerodrome's chart PDFs of the user, IFR and VFR folders, one per
    // file name (the later folder's), ordered by file name.
    std::vector<std::string> documentsForIdentifier(const std::string& identifier) const;

    // The automatic choice at a position update (rectangle around the
    // aircraft in degrees: x longitude, y latitude); the view, which outlives
    // the manager, redraws half a second after a change.
    void checkForVTCInVicinity(CGRect rect, ApproachChartsView* view);
    // The nearest relevant aerodrome and its distance (NM) from the centre.
    std::optional<std::pair<std::string, double>> identifierInVicinity(CGRect rect) const;
    Ref<CalibratedChart> chartInVicinity(CGRect rect);
    // Shows the displayed chart's alternative of that tag.
    void setDisplayedChartName(const std::string& tag);
    // The pilot hid the chart on the map: it and its button go, a chart the
    // pilot picked no longer holds the automatic choice off, and that choice
    // leaves it hidden for as long as it finds that same chart; another
    // chart, or none, ends that.
    void hideDisplayedChart(ApproachChartsView* view);
    // A view that goes: its pending redraw is dropped.
    void forgetView(ApproachChartsView* view);

    std::vector<VirtualFile> availableVirtualFiles() const;
    // Removes the chart folder the id names (" - apk": installed charts,
    // " - user": the user's); false for anything else.
    bool deleteVirtualItemWithID(const std::string& id);
    // Files a chart PDF under its aerodrome's folder of the user's charts,
    // replacing one of the same name only once the new one is in place.
    // False, with the localized reason in *resultLog, when it cannot.
    bool importItem(const std::string& path, std::string* resultLog);
    // Who re-indexes a chart folder after it was deleted (the documents
    // browser in the application).
    void setDocumentsRefresh(std::function<void(const std::string& folder)> refresh)
    {
        documentsRefresh_ = std::move(refresh);
    }

private:
    static std::vector<Ref<CalibratedChart>> chartsIn(const std::string& folder);
    void filterWaypointsDataset();
    void affectPointtoRelevantSet(const NSDictionary* waypoint);

    MapManager& map_;
    const Folders folders_;
    const Airports airports_;
    int autoDisplayApp_ = 0;
    bool manualMode_ = false;
    std::string hiddenChart_;
    std::vector<Ref<NSDictionary>> routePoints_;
    Ref<NSMutableDictionary> nearestAirport_;
    std::map<std::string, Ref<NSMutableDictionary>> relatedWaypoints_;
    std::vector<Ref<CalibratedChart>> destinationCharts_;
    std::function<void(const std::string& folder)> documentsRefresh_;
    Ref<NSTimer> lookForNearestTimer_;
    // The map view's redraw after a chart change, and that view.
    Ref<NSTimer> displayUpdateTimer_;
    ApproachChartsView* displayUpdateView_ = nullptr;
};
