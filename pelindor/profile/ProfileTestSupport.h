// The route profile's test world (header only): a terrain package with
// heights known everywhere, a temporary device for the settings, and
// airspace items handed to the legs through a source cache of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelindor/aerodata/AirspaceOutline.h"
#include "pelindor/aerodata/AirspacesCache.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "pelindor/terrain/TerrainFoldersTestSupport.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"

// A (longitude, latitude) corner of an outline.
struct Corner {
    double longitude, latitude;
};

// The items a test gives, as the shared cache would hold them after a load
// around the centre.
class FixedAirspacesCache : public AirspacesCache {
public:
    explicit FixedAirspacesCache(BaseArray* zones) : AirspacesCache(true, true, 0), zones_(retain(zones)) {}
    ~FixedAirspacesCache() override { release(zones_); }

protected:
    bool loadItems(double, double, double) override
    {
        items()->removeAllObjects();
        items()->addObjectsFromArray(zones_);
        return true;
    }

private:
    BaseArray* zones_;
};

// A pool-owned airspace item of class D (shown by the default filter) with
// the outline and the limit texts (null: left out). The outline is closed as
// the import writes a closed one: a move to the first corner, lines to the
// others and back to the first (the polygon of the line-to points then holds
// every corner).
inline BaseDictionary* profileAirspace(const std::string& id, const std::vector<Corner>& outline, const char* lower,
                                       const char* upper)
{
    std::vector<ZoneDrawingRecord> records;
    for (const Corner& corner : outline)
        records.push_back(records.empty() ? ZoneDrawingRecord::moveTo(corner.longitude, corner.latitude)
                                          : ZoneDrawingRecord::lineTo(corner.longitude, corner.latitude));
    if (!outline.empty())
        records.push_back(ZoneDrawingRecord::lineTo(outline.front().longitude, outline.front().latitude));
    auto* item = new (0) BaseDictionary();
    item->setCStringForCStringKey(id.c_str(), "id");
    item->setIntForCStringKey(4, "zone_class", 1);
    item->setIntForCStringKey(0, "zone_min_alt", 1);
    item->setIntForCStringKey(9500, "zone_max_alt", 1);
    item->setObjectForCStringKey(ZoneDrawingRecords::outlineText(records, 0x5eed1234), "zone_polygon");
    const AirspaceOutline::Box box = AirspaceOutline::findBoundingBox(records);
    item->setDoubleForCStringKey(box.minLon, "zone_min_lon", 1);
    item->setDoubleForCStringKey(box.minLat, "zone_min_lat", 1);
    item->setDoubleForCStringKey(box.maxLon, "zone_max_lon", 1);
    item->setDoubleForCStringKey(box.maxLat, "zone_max_lat", 1);
    item->setCStringForCStringKey(id.c_str(), "zone_name");
    if (lower)
        item->setCStringForCStringKey(lower, "zone_lower");
    if (upper)
        item->setCStringForCStringKey(upper, "zone_upper");
    return item;
}

// An axis-aligned box outline.
inline std::vector<Corner> boxOutline(double west, double south, double east, double north)
{
    return {{west, south}, {east, south}, {east, north}, {west, north}};
}

// A ramp rising north-east over the test area (heights known at every
// point), the sampler over it, and the device whose settings the caches read.
class ProfileWorld : public ::testing::Test {
protected:
    static constexpr double kArea[4] = {6.9, 45.9, 7.6, 46.7};
    static constexpr double kBase = 100, kSlopeEast = 1500, kSlopeNorth = 3000;

    static void SetUpTestSuite() { BaseEventLoop::mainLoop(); }

    ProfileWorld()
    {
        layout = TerrainFoldersTestSupport::elevationPackage(
            "PROFILE", kArea, RampSurface(kBase, kArea[0], kArea[1], kSlopeEast, kSlopeNorth));
        folders.install(layout);
        sampler = adoptRef(new ElevationSampler(1));
    }

    double terrain(double longitude, double latitude) const { return layout.surface(longitude, latitude); }

    // A source holding the zones, loaded around the area's centre.
    BaseRef<FixedAirspacesCache> sourceWith(BaseArray* zones)
    {
        BaseRef<FixedAirspacesCache> source = adoptRef(new FixedAirspacesCache(zones));
        source->updateWithCenter(46.3, 7.25, 120);
        source->stopObservingSettings();
        return source;
    }

    // A leg's own cache, as the composer makes it, with the zones in it.
    AirspacesCache* legCacheWith(BaseArray* zones)
    {
        BaseRef<FixedAirspacesCache> source = sourceWith(zones);
        auto* cache = BaseObject::autorelease(new AirspacesCache(true, true, -1.0));
        cache->copyFromCache(source.get());
        return cache;
    }

    TemporaryDevice device;
    BaseAutoreleasePool pool;
    TerrainFoldersTestSupport folders;
    PackageSpec layout;
    BaseRef<ElevationSampler> sampler;
};
