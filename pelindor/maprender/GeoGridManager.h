// GeoGridManager: the map renderer's grid. On every redraw the map manager
// hands it the centre, the scale and the half size of the drawing rectangle;
// it keys the cells that cover the view by their geographic origin, keeps
// those it has, makes and queues the missing ones, drops those that left,
// refreshes the area caches around the centre and places the airspace labels.
// Cells render one at a time on the manager's own worker.
//
// Main thread: every public operation here, and the notifications (the
// caches post theirs through the event loop). The grid lock (recursive) is
// held by the visible-area update, clearAll, reloadCells and cellContaining;
// the worker never takes it.
//
// Cells retain their grid: the owner calls clearAll before it lets go of
// the manager.
#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseGeometry.h"

class AirspacesManagerGeoGrid;
class BaseArray;
class BaseDictionary;
class BaseOperationQueue;
class BaseString;
class GeoGridCell;
class GeoGridLabel;
class GeoGridSources;
class ToponymImage;

class GeoGridManager : public BaseObject {
public:
    static constexpr double kCellSize = 512.0;
    // Thresholds on scale / 1852, compared in single precision.
    static constexpr float kAirspacesMinimumScale = 0.0015f;
    static constexpr float kLabelsMinimumScale = 0.006f;

    // The sources and the airspace drawer are retained; null takes the
    // application's caches (GeoGridCacheSources) and drawer.
    explicit GeoGridManager(GeoGridSources* sources = nullptr, AirspacesManagerGeoGrid* drawer = nullptr);
    ~GeoGridManager() override;
    GeoGridManager(const GeoGridManager&) = delete;

    // The waypoint items of the map (pool-owned; null while loading).
    virtual BaseArray* waypointItems();
    // The filtered airspace items (pool-owned).
    virtual BaseArray* airspaceItems();
    virtual void emptyHook();
    // A new cell for the key, owned by the caller.
    virtual GeoGridCell* createCell(BaseString* key);
    // A new label for the raster, owned by the caller.
    virtual GeoGridLabel* createLabel(ToponymImage* raster);
    // The notifications the manager observes.
    BaseObject* handleRequest(BaseString* name, BaseObject* object, BaseObject* info) override;

    void updateVisibleArea(double longitude, double latitude, double scale, double cx, double cy, bool onlyIfMoved);
    void resetLastPosition();
    void clearAll();
    void reloadCells(bool invalidate);
    // A new pool-owned array of the labels.
    BaseArray* allLabels();
    // The first cell whose geographic rectangle holds the point, edges
    // included; pool-owned; null when none.
    GeoGridCell* cellContaining(double latitude, double longitude);
    void queueRender(GeoGridCell* cell);

    double cellWidth() const { return cellWidth_; }
    double cellHeight() const { return cellHeight_; }
    // The cell under its key, borrowed; null when none.
    GeoGridCell* cellForKey(const BaseString* key);
    // A new pool-owned array of the current cell keys.
    BaseArray* cellKeys();
    GeoGridSources* sources() const { return sources_; }
    AirspacesManagerGeoGrid* airspaceDrawer() const { return airspaceDrawer_; }
    BaseOperationQueue* renderQueue() const { return renderQueue_; }

    // "%.04f_%.04f" of the origin longitude and latitude.
    static BaseString* cellKey(double originLongitude, double originLatitude);

protected:
    // The layer-backed manager renders cells of 512 × the screen scale.
    void setCellSize(double width, double height);

private:
    void updateLabels(double longitude, double latitude, double pointsPerDegree, double cosLatitude, double cx,
                      double cy, const BaseRect& viewSquare, double scale);

    BaseOperationQueue* renderQueue_;
    double cellWidth_ = kCellSize, cellHeight_ = kCellSize;
    double lastLongitude_ = 0, lastLatitude_ = 0;
    double lastScale_ = -1;
    bool hasLastScale_ = false;
    BaseDictionary* cells_;
    BaseDictionary* labels_;
    AirspacesManagerGeoGrid* airspaceDrawer_;
    GeoGridSources* sources_;
    std::recursive_mutex gridLock_;
};
