// Stand-ins for what the map manager draws with: the tile services, the map
// view and the geo-grid, each recording what it was asked (header only).
#pragma once

#include "app/map/MapManager.h"
#include "app/map/MapManagerTile.h"
#include "app/map/MapManagerView.h"
#include "app/map/MapOverlayGrid.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/CALayer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// A waypoint record as the waypoint caches hand it out.
inline Ref<NSMutableDictionary> waypointRecord(const std::string& identifier, long long type, double latitude,
                                               double longitude)
{
    Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
    record->setObject(nsString(identifier), nsString("waypoint_id"));
    record->setObject(NSNumber::numberWithLongLong(type), nsString("waypoint_type"));
    record->setObject(NSNumber::numberWithDouble(latitude), nsString("waypoint_latitude"));
    record->setObject(NSNumber::numberWithDouble(longitude), nsString("waypoint_longitude"));
    return record;
}

// Jobs run at once; tiles are plain layers, and every start is recorded.
class RecordingTileServices : public MapTileServices {
public:
    struct Started {
        Request request;
        CGRect rect;
        bool inBackground;
    };
    class Tile : public MapManagerTile {
    public:
        Ref<CALayer> layer_ = CALayer::layer();
        CALayer* layer() const override { return layer_.get(); }
    };

    RecordingTileServices() { MapTileServices::setShared(this); }
    ~RecordingTileServices() override { MapTileServices::setShared(nullptr); }

    void enqueue(std::function<void()> job) override { job(); }
    Ref<MapManagerTile> startTile(const Request& request, CALayer* parent, CGRect rect, bool inBackground,
                                  app::MapSourceList*) override
    {
        auto tile = makeRef<Tile>();
        tile->layer_->setAnchorPoint(CGPointMake(0, 0));
        tile->layer_->setFrame(rect);
        parent->addSublayer(tile->layer_);
        started.push_back({request, rect, inBackground});
        return tile;
    }

    std::vector<Started> started;
};

// A closed polygon through the points (view points).
inline Ref<CGPath> polygonPath(const std::vector<CGPoint>& points)
{
    CGMutablePathRef made = CGPathCreateMutable();
    Ref<CGPath> path(made);
    CGPathRelease(made);
    for (std::size_t i = 0; i < points.size(); ++i)
        (i ? CGPathAddLineToPoint : CGPathMoveToPoint)(made, nullptr, points[i].x, points[i].y);
    CGPathCloseSubpath(made);
    return path;
}

inline Ref<CGPath> rectanglePath(CGRect r)
{
    const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    return polygonPath({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

class FakeMapView : public MapManagerView {
public:
    CGRect rect = CGRectMake(0, 0, 768, 1024);
    bool panning = false;
    Ref<CALayer> terrain = CALayer::layer();
    int redraws = 0;
    // The visible region; the whole rectangle when unset.
    Ref<CGPath> region;

    CGRect contextRect() const override { return rect; }
    bool manualMode() const override { return panning; }
    Ref<CGPath> pathForVisibleRegionInOverlay() override
    {
        if (region)
            return region;
        return rectanglePath(rect);
    }
    CALayer* terrainLayer() override { return terrain.get(); }
    void mySetNeedsDisplay() override { ++redraws; }
};

class RecordingGrid : public MapOverlayGrid {
public:
    std::vector<std::string> calls;
    std::optional<std::vector<Airspace>> airspaces;

    void resetLastPosition() override { calls.push_back("reset"); }
    void clearAll() override { calls.push_back("clear"); }
    void reloadCells(bool dropImages) override { calls.push_back(dropImages ? "reload dropping" : "reload keeping"); }
    void setCurrentAltitude(double feet) override { calls.push_back("altitude " + std::to_string(int(feet + 0.5))); }
    void updateVisibleArea(double, double, double, double centerX, double centerY, bool onlyIfMoved) override
    {
        calls.push_back("area " + std::to_string(int(centerX)) + " " + std::to_string(int(centerY)) +
                        (onlyIfMoved ? " if moved" : ""));
    }
    void setLabelsRotation(double degrees) override { calls.push_back("rotate " + std::to_string(int(degrees))); }
    std::optional<std::vector<Airspace>> airspacesAtPoint(double, double) override { return airspaces; }
};
