#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/map/CalibratedChart.h"
#include "app/map/MapLevelTable.h"
#include "app/map/MapManagerTile.h"
#include "app/map/MapOverlayGrid.h"
#include "app/map/MapSourceList.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"

class MapManagerView;
class UIImage;

// The owner of the map's background: the ordered map sources with their
// enabled state (kept in "maps_sort_order" and "maps_enabled"), the levels
// of detail of the active sources, the raster tiles placed in the map view's
// terrain layer, the calibrated approach chart over them, and the geo-grid
// that draws the symbols. Drawing, placing tiles, the level table and the
// chart run on the main thread; the source list is also walked by the tile
// queue, under its own lock. The manager lives for the whole run: the
// blocks it queues for the main thread refer to it.
class MapManager {
public:
    struct Folders {
        std::string builtinMaps; // a folder source
        std::string addOnMaps;   // one folder source per sub-folder
        std::string packages;    // the installed ".hpk" packages
        // The caches folder's "map" and "addon_maps", and the map store's packages folder.
        static Folders standard();
    };

    // Posted when the packages folder changed behind the manager's back: it
    // lists its maps again on the tile queue.
    static constexpr char kReloadMapsNotification[] = "MAP_MANAGER_RELOAD_MAPS";

    // Made on first use with the standard folders; its start-up scan runs on
    // the tile queue.
    static MapManager* sharedManager();
    // The map packages folder of the documents ("Maps"), made when missing.
    static std::string mapPackagesPath();
    // Minimum waypoint weight drawn at a scale.
    static int minWeightForScale(double scale);
    // Whether the rectangle touches the visible region (even-odd polygon),
    // sampled every 15 points along its edges.
    static bool rectIntersectsPath(CGRect rect, const CGPath* path);

    // Creates the add-on folder when missing and listens for maps being
    // installed and removed. No scan yet.
    explicit MapManager(Folders folders);
    ~MapManager();
    MapManager(const MapManager&) = delete;
    MapManager& operator=(const MapManager&) = delete;

    const Folders& folders() const noexcept { return folders_; }
    void setOverlayGrid(MapOverlayGrid* grid) noexcept { grid_ = grid; }
    MapOverlayGrid* overlayGrid() const noexcept { return grid_; }

    // Lists the packages and add-on folders and the built-in map in the
    // saved order, activates the saved ones (at most 100), then rebuilds the
    // levels on the main thread.
    void scanForAddonMaps();
    // Adds the map at the path on top (or takes the listed one of its name)
    // and activates it; no lock is held while the map redraws.
    void registerNewMap(const std::string& path);
    // Removes the listed map of the path's name.
    void unregisterMap(const std::string& path);
    void saveMapsOrder();
    // Rebuilds the levels of detail from the active sources, then flushes.
    // Main thread.
    void activeMapsListChanged();
    int activeMapsCount() const;
    app::MapSourceList& mapSources() noexcept { return *sources_; }

    // The redraw of the map view: the geo-grid's area, then the tiles and
    // the chart.
    void drawMapInCurrentContext(MapManagerView* view, double longitude, double latitude, double scale,
                                 double altitude, double displayAngle);
    // Places the raster tiles and the approach chart for the centre and
    // scale (points per arc-minute).
    void displayMapInCurrentContext(double longitude, double latitude, double scale);
    MapLevelTable::Level zoomModeForScale(double scale) const;
    const MapLevelTable& levels() const noexcept { return levels_; }
    // The level code of the placed tiles; -1 after a flush.
    int zoomMode() const noexcept { return zoomMode_; }
    // The placed tiles by key (a copy).
    std::map<std::string, Ref<MapManagerTile>> placedTiles() const;

    Ref<UIImage> loadImageFromSource(const std::string& key);
    // Drops the tiles and cells and has the view redraw, waiting for it.
    void flushCachedTiles();
    void _flushCachedTiles();
    // The waypoint and airspace caches changed: the cells render again.
    void reloadWaypoints();
    std::vector<MapOverlayGrid::Airspace> airspacesAtLatitude(double latitude, double longitude);

    Ref<CalibratedChart> cachedApproachChart() const { return cachedApproachChart_; }
    void setCachedApproachChart(Ref<CalibratedChart> chart) { cachedApproachChart_ = std::move(chart); }
    MapManagerTile* approachChartTile() const noexcept { return approachChartTile_.get(); }
    // Whether the cached chart left the visible box; false without a chart.
    bool currentChartOutOfSight() const noexcept { return cachedApproachChart_ && chartOutOfSight_; }
    void clearApproachChart();

private:
    // Moves the tile's layer to the rectangle, resizing it only when its
    // size changed.
    static void placeTile(MapManagerTile* tile, CGRect rect);
    // Drops the tiles and cells when the scale takes another level than the
    // placed one; true then.
    bool enterLevelForScale(double scale);
    void removeTile(const std::string& key);

    const Folders folders_;
    const Ref<app::MapSourceList> sources_ = makeRef<app::MapSourceList>();
    MapOverlayGrid* grid_ = nullptr;
    MapManagerView* contextView_ = nullptr;
    CGRect map_ = CGRectMake(0, 0, 320, 320);
    CGPoint center_ = CGPointMake(160, 160);

    MapLevelTable levels_;
    int zoomMode_ = -1;
    double step_ = 0;

    mutable std::mutex tilesLock_;
    std::map<std::string, Ref<MapManagerTile>> mapTilesObjects_;

    Ref<CalibratedChart> cachedApproachChart_;
    Ref<MapManagerTile> approachChartTile_;
    bool chartOutOfSight_ = false;
};
