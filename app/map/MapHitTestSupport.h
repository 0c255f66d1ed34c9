// What the pick tests share (header only, not part of the library): symbols
// as the map's waypoint dictionaries on a plain plane, whose longitude and
// latitude are their x and y in overlay points, a scene over them and a queue
// that holds the card's twilight.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/map/MapHitTester.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

struct HitSymbol {
    std::string identifier;
    double x, y;
    long long type = 1;
    double weight = 10;
};

// A waypoint at the symbol's place with a row id; `marker` names an extra
// true entry the test recognises it by.
inline Ref<NSMutableDictionary> hitRecord(const HitSymbol& symbol, const char* marker = nullptr)
{
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithCapacity(6);
    d->setObject(nsString(symbol.identifier), nsString("waypoint_id"));
    d->setObject(NSNumber::numberWithDouble(symbol.x), nsString("waypoint_longitude"));
    d->setObject(NSNumber::numberWithDouble(symbol.y), nsString("waypoint_latitude"));
    d->setObject(NSNumber::numberWithLongLong(symbol.type), nsString("waypoint_type"));
    d->setObject(NSNumber::numberWithDouble(symbol.weight), nsString("weight"));
    d->setObject(nsString("17"), nsString("id"));
    if (marker)
        d->setObject(NSNumber::numberWithBool(true), nsString(marker));
    return d;
}

inline Ref<NSArray> hitRecords(const std::vector<HitSymbol>& symbols, const char* marker = nullptr)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(symbols.size());
    for (const HitSymbol& symbol : symbols)
        list->addObject(hitRecord(symbol, marker));
    return list;
}

// A list of `count` placeholder entries (NOTAMs, airspaces).
inline Ref<NSArray> hitNotes(std::size_t count)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(count);
    for (std::size_t i = 0; i < count; ++i)
        list->addObject(nsString("note"));
    return list;
}

// The plain plane with every type shown and nothing else asked.
inline MapHitTester::Scene plainHitScene(const std::vector<HitSymbol>& waypoints, std::mutex& lock)
{
    MapHitTester::Scene scene;
    scene.pointForPosition = [](double longitude, double latitude) { return CGPointMake(longitude, latitude); };
    scene.positionForPoint = [](CGPoint p, double& longitude, double& latitude) {
        longitude = p.x;
        latitude = p.y;
    };
    scene.scale = 20;
    scene.cachedWaypoints = hitRecords(waypoints);
    scene.dbLock = &lock;
    scene.filteredMask = 0xffffffff;
    return scene;
}

// Holds the blocks given to it until the test runs them (the waypoint card's
// twilight queue).
class HeldQueue : public DispatchQueue {
public:
    void async(Block block) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        blocks_.push_back(std::move(block));
    }
    void sync(Block block) override { block(); }
    std::size_t count()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return blocks_.size();
    }
    // Runs a held block on a thread of its own, as the global queue would.
    void runOffMainThread(std::size_t index)
    {
        Block block;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            block = std::move(blocks_[index]);
            blocks_[index] = nullptr;
        }
        std::thread(std::move(block)).join();
    }

private:
    std::mutex mutex_;
    std::deque<Block> blocks_;
};

