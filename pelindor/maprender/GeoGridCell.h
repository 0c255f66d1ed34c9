// GeoGridCell: one square of the map renderer's fixed geographic grid. It
// keeps its geographic and pixel rectangles, the items of the area caches
// that fall on it, and the image they were drawn into on the render worker.
//
// Threads: the main thread makes, moves, cancels and asks a cell; its render
// operation collects, draws and publishes on the worker. The cell lock guards
// the image, the cancelled flag and every replacement and read of the item
// lists that may cross threads (the main thread's airspacesAtPoint against
// the worker's collection). Lock order: the grid lock before the cell lock.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"
#include "qlx/draw/BaseGeometry.h"

class BaseArray;
class BaseImage;
class BaseOperation;
class BaseString;
class GeoGridManager;

class GeoGridCell : public BaseObject {
public:
    // The key is retained; the grid is retained (the owner clears the grid
    // before releasing it, which breaks the grid's hold on its cells).
    GeoGridCell(BaseString* key, GeoGridManager* grid);
    ~GeoGridCell() override;
    GeoGridCell(const GeoGridCell&) = delete;
    const char* className() const override;

    // Sets the cancelled flag and drops the image, under the cell lock.
    virtual void cancel();
    virtual void setPixelRect(double x, double y, double width, double height);
    // Drops the image, under the cell lock.
    virtual void invalidateImage();
    // Appends the cell's waypoint items to `array`.
    virtual void appendWaypointsTo(BaseArray* array);
    // Takes the items of the caches that fall on the cell (worker thread).
    virtual void collectItems(BaseOperation* operation);
    // Collects, draws a new image when there is none, then publishes.
    virtual void render(BaseOperation* operation);
    // Shows the image; nothing here.
    virtual void publish();

    BaseString* key() const { return key_; }
    GeoGridManager* grid() const { return grid_; }
    BaseRect geoRect() const { return geoRect_; }
    void setGeoRect(const BaseRect& rect) { geoRect_ = rect; }
    // Moved by the main thread as the map pans, read by the worker that
    // draws: both under the cell lock.
    BaseRect pixelRect() const;
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale; }
    // The geographic rectangle grown by `margin` pixels at the cell's scale
    // on every side.
    BaseRect expandedGeoRect(double margin) const;
    // Position inside the cell image (origin south-west, y north).
    BasePoint pointForLatLon(double latitude, double longitude) const;

    // Borrowed lists; read them on the worker (their writer), or through
    // airspacesAtPoint from another thread.
    BaseArray* waypoints() const { return waypoints_; }
    BaseArray* airspaces() const { return airspaces_; }
    BaseArray* obstacles() const { return obstacles_; }
    BaseArray* weatherStations() const { return weatherStations_; }
    // Null changes nothing, nor does an equal list; otherwise the list takes
    // the new items and the image is dropped.
    void setWaypoints(BaseArray* items);
    void setAirspaces(BaseArray* items);
    void setObstacles(BaseArray* items);
    void setWeatherStations(BaseArray* items);
    bool hasItems() const;

    // A new pool-owned array of the cell's airspaces that contain the point.
    BaseArray* airspacesAtPoint(double latitude, double longitude);

    // The image (borrowed) and the cancelled flag, as they are now.
    BaseImage* image();
    bool isCancelled() const { return cancelled_.load(); }

    // Draws the items into the image's context (worker thread).
    void drawItems(CGContextRef context, BaseOperation* operation);

    // The least "weight" a waypoint needs to be drawn at a scale.
    static int minimumWaypointWeight(double scale);
    // Single-precision half-open containment, as the platform's rectangles
    // answer it: a point on the north or east edge is outside.
    static bool containsPointSinglePrecision(const BaseRect& rect, double x, double y);
    // The widening of airspace and obstacle boxes south and north, as a
    // share of their height.
    static constexpr double kLatitudeWidening = 0.15;
    // An item's box ("min"/"max" longitude and latitude keys) widened by
    // `lonFactor` × width west and east and `latFactor` × height south and
    // north.
    static BaseRect widenedItemBox(BaseObject* item, const char* minLon, const char* minLat, const char* maxLon,
                                   const char* maxLat, double lonFactor, double latFactor);

protected:
    std::recursive_mutex& cellLock() const { return lock_; }
    // The airspace and obstacle steps of the collection, shared with the
    // layer-backed cell; `operation` may be null (never tested).
    void collectAirspaces(BaseArray* airspaceItems, BaseOperation* operation);
    void collectObstacles();

private:
    void replaceList(BaseArray* list, BaseArray* items);

    BaseString* key_;
    BaseRect geoRect_ {0, 0, 0, 0};
    BaseRect pixelRect_ {0, 0, 0, 0};
    double scale_ = 1.0;
    BaseArray* waypoints_;
    BaseArray* airspaces_;
    BaseArray* obstacles_;
    BaseArray* weatherStations_;
    BaseImage* image_ = nullptr;
    mutable std::recursive_mutex lock_;
    GeoGridManager* grid_;
    std::atomic<bool> cancelled_ {false};
};
