// What the geo-grid tests share (header only, not part of the library): item
// sources the test fills, a drawer that answers airspace outlines and label
// rasters from the items' boxes, a grid that counts publishes, and a wait
// for every render queued so far.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "pelindor/maprender/AirspacesManagerGeoGrid.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "pelindor/maprender/GeoGridManager.h"
#include "pelindor/maprender/GeoGridSources.h"
#include "pelindor/maprender/ToponymImage.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/operation/BaseOperation.h"
#include "qlx/operation/BaseOperationQueue.h"

// Sources whose lists the test sets; a list left null reads as a cache that
// is loading. With the gate closed, the worker's first read of waypoints
// waits until the test opens it (and says that it is waiting).
class FakeGeoGridSources : public GeoGridSources {
public:
    ~FakeGeoGridSources() override
    {
        release(waypoints_);
        release(stations_);
        release(obstacles_);
        release(airspaces_);
        release(rasters_);
    }
    void setWaypoints(BaseArray* items) { set(waypoints_, items); }
    void setStations(BaseArray* items) { set(stations_, items); }
    void setObstacles(BaseArray* items) { set(obstacles_, items); }
    void setAirspaces(BaseArray* items) { set(airspaces_, items); }
    void setLabelRasters(BaseArray* rasters) { set(rasters_, rasters); }
    BaseArray* labelRasters() { return copyOf(rasters_); }

    void closeGate()
    {
        std::lock_guard<std::mutex> guard(lock_);
        gateClosed_ = true;
        waiting_ = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> guard(lock_);
        gateClosed_ = false;
        changed_.notify_all();
    }
    void waitUntilWorkerWaits()
    {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return waiting_; });
    }

    BaseArray* copyWaypointItems() override
    {
        {
            std::unique_lock<std::mutex> guard(lock_);
            waiting_ = gateClosed_;
            changed_.notify_all();
            changed_.wait(guard, [this] { return !gateClosed_; });
        }
        return copyOf(waypoints_);
    }
    BaseArray* copyWeatherStationItems() override { return copyOf(stations_); }
    BaseArray* copyObstacleItems() override { return copyOf(obstacles_); }
    BaseArray* copyFilteredAirspaceItems() override
    {
        BaseArray* items = copyOf(airspaces_);
        return items ? items : autorelease(new BaseArray());
    }
    bool airspaceLabelsEnabled() override { return labelsEnabled.load(); }
    void flushAirspacePolygons() override { ++polygonFlushes; }
    bool weatherOnMap() override { return weatherOn.load(); }
    bool obstaclesOnMap() override { return obstaclesOn.load(); }
    void updateAirspaces(double, double, double radiusNM) override
    {
        ++airspaceUpdates;
        lastAirspaceRadius = radiusNM;
    }
    void updateWeatherStations(double, double, double) override { ++stationUpdates; }
    void updateObstacles(double, double, double radiusNM, double mapScale) override
    {
        ++obstacleUpdates;
        lastObstacleRadius = radiusNM;
        lastObstacleScale = mapScale;
    }

    std::atomic<bool> labelsEnabled {false}, weatherOn {false}, obstaclesOn {false};
    std::atomic<int> airspaceUpdates {0}, stationUpdates {0}, obstacleUpdates {0}, polygonFlushes {0};
    std::atomic<double> lastAirspaceRadius {0}, lastObstacleRadius {0}, lastObstacleScale {0};

private:
    void set(BaseArray*& slot, BaseArray* items)
    {
        std::lock_guard<std::mutex> guard(lock_);
        BaseArray* copy = items ? items->copy(1) : nullptr;
        release(slot);
        slot = copy;
    }
    BaseArray* copyOf(BaseArray* const& slot)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return slot ? autorelease(slot->copy(1)) : nullptr;
    }

    std::mutex lock_;
    std::condition_variable changed_;
    bool gateClosed_ = false, waiting_ = false;
    BaseArray* waypoints_ = nullptr;
    BaseArray* stations_ = nullptr;
    BaseArray* obstacles_ = nullptr;
    BaseArray* airspaces_ = nullptr;
    BaseArray* rasters_ = nullptr;
};

// Outlines are the items' boxes in the cell's pixel space; label rasters
// come from the sources.
class BoxAirspacesDrawer : public AirspacesManagerGeoGrid {
public:
    explicit BoxAirspacesDrawer(FakeGeoGridSources* sources) : sources_(sources) {}
    BaseDrawPath* pathForAirspace(BaseDictionary* airspace, GeoGridCell* cell, CGContextRef) override
    {
        const BaseRect box = GeoGridCell::widenedItemBox(airspace, "zone_min_lon", "zone_min_lat", "zone_max_lon",
                                                         "zone_max_lat", 0, 0);
        const BasePoint low = cell->pointForLatLon(box.y, box.x);
        const BasePoint high = cell->pointForLatLon(box.y + box.height, box.x + box.width);
        auto* path = autorelease(new BaseDrawPath());
        path->addRect({low.x, low.y, high.x - low.x, high.y - low.y});
        return path;
    }
    BaseArray* labelRasters() override { return sources_->labelRasters(); }

private:
    FakeGeoGridSources* sources_;
};

// A cell that counts its publishes.
class CountingCell : public GeoGridCell {
public:
    using GeoGridCell::GeoGridCell;
    void publish() override { ++publishes; }
    std::atomic<int> publishes {0};
};

// A grid of counting cells over fake sources.
class CountingGrid : public GeoGridManager {
public:
    CountingGrid(FakeGeoGridSources* sources, AirspacesManagerGeoGrid* drawer) : GeoGridManager(sources, drawer) {}
    GeoGridCell* createCell(BaseString* key) override { return new CountingCell(key, this); }
};

// Returns once every render queued before the call has finished: the worker
// runs operations one at a time, in order.
inline void waitForRenders(GeoGridManager* grid)
{
    class Marker : public BaseOperation {
    public:
        void main() override
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
            ran.notify_all();
        }
        std::mutex lock;
        std::condition_variable ran;
        bool done = false;
    };
    auto* marker = new Marker();
    grid->renderQueue()->addOperation(marker, 0);
    {
        std::unique_lock<std::mutex> guard(marker->lock);
        marker->ran.wait(guard, [marker] { return marker->done; });
    }
    BaseObject::release(marker);
}

// A waypoint dictionary of the map, pool-owned.
inline BaseDictionary* mapWaypoint(int type, double latitude, double longitude, int weight)
{
    auto* waypoint = new (0) BaseDictionary();
    waypoint->setIntForCStringKey(type, "waypoint_type", 1);
    waypoint->setDoubleForCStringKey(latitude, "waypoint_latitude", 1);
    waypoint->setDoubleForCStringKey(longitude, "waypoint_longitude", 1);
    waypoint->setIntForCStringKey(weight, "weight", 1);
    return waypoint;
}

// An item with a box under the given keys, pool-owned.
inline BaseDictionary* boxItem(const char* prefix, double minLon, double minLat, double maxLon, double maxLat,
                               const char* id = nullptr)
{
    auto* item = new (0) BaseDictionary();
    const std::string p(prefix);
    item->setDoubleForCStringKey(minLon, (p + "min_lon").c_str(), 1);
    item->setDoubleForCStringKey(minLat, (p + "min_lat").c_str(), 1);
    item->setDoubleForCStringKey(maxLon, (p + "max_lon").c_str(), 1);
    item->setDoubleForCStringKey(maxLat, (p + "max_lat").c_str(), 1);
    if (id)
        item->setCStringForCStringKey(id, "id");
    return item;
}

inline BaseArray* arrayOf(std::initializer_list<BaseObject*> items)
{
    auto* array = new (0) BaseArray();
    for (BaseObject* item : items)
        array->addObject(item);
    return array;
}
