/*
 * Finds the map objects near a touched point by projecting each one's position to the overlay and
 * measuring its distance to the finger. A tap goes through stations, cached waypoints and route
 * points, then NOTAMs and airspaces, and two values link these steps: the nearest distance so far,
 * which decides whether later steps run, and a map of results by identifier, which settles
 * duplicates. The order of the steps therefore affects the outcome. The second search,
 * waypointsAtPosition, reads the cached waypoints alone and applies no filter.
 */
#include "app/map/MapHitTester.h"

#include <cmath>
#include <map>
#include <string>
#include <typeinfo>

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

// The keys read, made once: a tap reads thousands of dictionaries. Never
// destroyed, as a tap may come at any time.
struct Keys {
    Ref<NSString> identifier = nsString("waypoint_id"), longitude = nsString("waypoint_longitude"),
                  latitude = nsString("waypoint_latitude"), type = nsString("waypoint_type"),
                  weight = nsString("weight"), distance = nsString("distance"), rowId = nsString("id");
};
const Keys& keys()
{
    static const Keys* const made = new Keys();
    return *made;
}

double numberFor(const NSDictionary* dictionary, const NSString* key, double fallback)
{
    // Read in place, and the number told by its exact type (the class is
    // final): a tap reads thousands of these, where a retained copy and a
    // dynamic_cast each would dominate the cost.
    const NSObject* value = dictionary ? dictionary->peekObjectForKey(key) : nullptr;
    // A null dictionary, a missing key and a value of another class all give the fallback, so each
    // caller picks one that suits its test.
    return value && typeid(*value) == typeid(NSNumber) ? static_cast<const NSNumber*>(value)->doubleValue() : fallback;
}

std::string identifierOf(const NSDictionary* dictionary)
{
    auto* text = dynamic_cast<NSString*>(dictionary->objectForKey(keys().identifier.get()).get());
    return text ? text->text() : std::string();
}

double distanceBetween(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distanceTo(const MapHitTester::Scene& scene, const NSDictionary* object, CGPoint point, CGPoint offset = {0, 0})
{
    // A missing coordinate is passed on as NaN. If the distance comes out as NaN too, it fails
    // each radius test and std::min keeps the old best, so the object is ignored.
    const CGPoint at = scene.pointForPosition(numberFor(object, keys().longitude.get(), NAN),
                                              numberFor(object, keys().latitude.get(), NAN));
    return distanceBetween(point, CGPointMake(at.x + offset.x, at.y + offset.y));
}

// A copy of the object with its distance.
Ref<NSMutableDictionary> withDistance(const NSDictionary* object, double distance)
{
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(object);
    copy->setObject(NSNumber::numberWithDouble(distance), keys().distance);
    return copy;
}

Ref<NSMutableDictionary> entryWithDistance(const char* key, Ref<NSObject> value, double distance)
{
    Ref<NSMutableDictionary> result = NSMutableDictionary::dictionaryWithCapacity(2);
    result->setObject(std::move(value), nsString(key));
    // NaN stands for "no distance". Only the airspaces use it, and they are the sole result when
    // present, so they need no place in the order.
    if (!std::isnan(distance))
        result->setObject(NSNumber::numberWithDouble(distance), keys().distance);
    return result;
}

bool passesFilter(const MapHitTester::Scene& scene, const NSDictionary* waypoint)
{
    if (scene.hiddenPointsSelectable)
        return true;
    const double type = numberFor(waypoint, keys().type.get(), -1);
    // The range is checked before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. Type 10 needs bit 10 of the mask, 1u << 10; a missing type reads as -1 and is
    // refused.
    if (!(type >= 0 && type < 32) || !(scene.filteredMask & (1u << static_cast<unsigned>(type))))
        return false;
    // A missing weight counts as 0, so it passes only if the minimum is 0 or less.
    return numberFor(waypoint, keys().weight.get(), 0) >= scene.minWeight;
}

// One result per identifier (or per "notams", "zones").
using Results = std::map<std::string, Ref<NSMutableDictionary>>;

// Adds the route points in reach whose identifier has no result yet, so stations, waypoints and
// earlier route points win even when farther away. This also makes a second pass over the same
// route harmless. The best distance is lowered for a duplicate too.
void examineRoutePoints(const MapHitTester::Scene& scene, CGPoint point, double& best, Results& results)
{
    const NSArray* route = scene.routePoints.get();
    for (std::size_t i = 0; route && i < route->count(); ++i) {
        auto* routePoint = dynamic_cast<NSDictionary*>(route->peekObjectAtIndex(i));
        if (!routePoint)
            continue;
        const double d = distanceTo(scene, routePoint, point);
        best = std::min(best, d);
        const std::string identifier = identifierOf(routePoint);
        if (d < MapHitTester::kHitRadius && !results.count(identifier)) {
            Ref<NSMutableDictionary> hit = withDistance(routePoint, d);
            hit->removeObjectForKey(keys().rowId.get());
            results[identifier] = hit;
        }
    }
}

void sortByDistance(NSMutableArray* list)
{
    // The casts are unchecked: the list may hold dictionaries only. An entry without a distance
    // would sort as 0, that is first.
    list->sortUsingComparator([](const NSObject* a, const NSObject* b) {
        return numberFor(static_cast<const NSDictionary*>(a), keys().distance.get(), 0) <
               numberFor(static_cast<const NSDictionary*>(b), keys().distance.get(), 0);
    });
}

}  // namespace

MapHitTester::Tap MapHitTester::tapHitTest(const Scene& scene, CGPoint point)
{
    Tap tap;
    Results results;
    // Stands for "nothing near": it lies above both thresholds, 10 and 25, so with no object
    // around both the waypoints and the airspaces are looked at.
    double best = 1000;
    const NSArray* stations = scene.stations.get();
    for (std::size_t i = 0; stations && i < stations->count(); ++i) {
        auto* station = dynamic_cast<NSDictionary*>(stations->peekObjectAtIndex(i));
        if (!station)
            continue;
        // Measured to the drawn symbol: a station whose point is (84, 116) is hit exactly at (100,
        // 100).
        const double d = distanceTo(scene, station, point, CGPointMake(kStationOffsetX, kStationOffsetY));
        best = std::min(best, d);
        if (d < kHitRadius)
            results[identifierOf(station)] = entryWithDistance("weatherStation", Ref<NSObject>(station), d);
    }
    // A tap doesn't wait: if the lock is taken, cached waypoints are skipped. The guard adopts the
    // lock already gained and frees it at the end of this block, so the NOTAM and airspace
    // callbacks below run without it.
    if (best > kStationCover && scene.dbLock && scene.dbLock->try_lock()) {
        std::lock_guard<std::mutex> held(*scene.dbLock, std::adopt_lock);
        const NSArray* cached = scene.cachedWaypoints.get();
        for (std::size_t i = 0; cached && i < cached->count(); ++i) {
            auto* waypoint = dynamic_cast<NSDictionary*>(cached->peekObjectAtIndex(i));
            if (!waypoint)
                continue;
            // The distance first: only a waypoint within reach is worth its
            // filter, and one beyond it leaves the nearest distance beyond too.
            const double d = distanceTo(scene, waypoint, point);
            // Exactly 25 is let through here but is no hit below. It still lowers the best
            // distance to 25, which is not above the radius, so the airspaces aren't asked. The
            // negated test also drops NaN.
            if (!(d <= kHitRadius) || !passesFilter(scene, waypoint))
                continue;
            best = std::min(best, d);
            if (d < kHitRadius)
                results[identifierOf(waypoint)] = withDistance(waypoint, d);
        }
        // Runs after the waypoints, so that a waypoint keeps its identifier against a route point.
        examineRoutePoints(scene, point, best, results);
    }
    // While editing, route points count even when the search held the lock.
    if (scene.editMode)
        examineRoutePoints(scene, point, best, results);

    bool notamsFound = false;
    if (scene.notamsAround) {
        double longitude = 0, latitude = 0;
        scene.positionForPoint(point, longitude, latitude);
        // Points divided by points per nautical mile, then turned into metres: at a scale of 40,
        // 20 / 40 * 1852 = 926 m.
        Ref<NSArray> notams = scene.notamsAround(latitude, longitude, kNotamRadius / scene.scale * 1852);
        if (notams && notams->count() > 0) {
            // Hits are strictly below 25, so an entry at 25 sorts behind them.
            results["notams"] = entryWithDistance("notams", notams, kNotamDistance);
            notamsFound = true;
        }
    }
    // Asked only if nothing came within 25 points and no NOTAM was found. A null list counts as
    // empty, and the flag stays false when the airspaces weren't asked.
    if (best > kHitRadius && !notamsFound && scene.airspacesAt) {
        double longitude = 0, latitude = 0;
        scene.positionForPoint(point, longitude, latitude);
        Ref<NSArray> zones = scene.airspacesAt(latitude, longitude);
        if (zones && zones->count() > 0)
            results["zones"] = entryWithDistance("zones", zones, NAN);
        else
            tap.emptyAirspaces = true;
    }

    // The results come out of the map in identifier order, so they need sorting. The distance can
    // go only after that, and the cast holds because each result was created above as a mutable
    // dictionary.
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(results.size());
    for (const auto& [key, result] : results)
        list->addObject(result);
    sortByDistance(list.get());
    for (std::size_t i = 0; i < list->count(); ++i)
        static_cast<NSMutableDictionary*>(list->peekObjectAtIndex(i))->removeObjectForKey(keys().distance.get());
    tap.results = list;
    return tap;
}

Ref<NSArray> MapHitTester::waypointsAtPosition(const Scene& scene, CGPoint point)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(4);
    {
        // Starts without a mutex, so a scene with no lock is searched unguarded. Otherwise this
        // waits, unlike a tap, and lets go before the sort, which touches only copies.
        std::unique_lock<std::mutex> held;
        if (scene.dbLock)
            held = std::unique_lock<std::mutex>(*scene.dbLock);
        const NSArray* cached = scene.cachedWaypoints.get();
        for (std::size_t i = 0; cached && i < cached->count(); ++i) {
            auto* waypoint = dynamic_cast<NSDictionary*>(cached->peekObjectAtIndex(i));
            if (!waypoint)
                continue;
            const double d = distanceTo(scene, waypoint, point);
            if (d < kHitRadius)
                list->addObject(withDistance(waypoint, d));
        }
    }
    if (list->count() == 0)
        return nullptr;
    sortByDistance(list.get());
    return list;
}
