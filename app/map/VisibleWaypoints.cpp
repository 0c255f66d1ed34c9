/*
 * Holds one list per type code and never a null one, so readers can walk whatever listForType
 * returns; a list put in by setListForType lasts until the next sortVisibleWaypoints replaces all
 * of them.
 */
#include "app/map/VisibleWaypoints.h"

#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSDictionary.h"

VisibleWaypoints::VisibleWaypoints() : none_(NSMutableArray::arrayWithCapacity(0))
{
    for (auto& list : lists_)
        list = NSMutableArray::arrayWithCapacity(0);
}

void VisibleWaypoints::sortVisibleWaypoints(const NSArray* waypoints)
{
    for (auto& list : lists_)
        list = NSMutableArray::arrayWithCapacity(0);
    const std::size_t count = waypoints ? waypoints->count() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        Ref<NSObject> item = waypoints->objectAtIndex(i);
        const auto* waypoint = dynamic_cast<const NSDictionary*>(item.get());
        // An item that is not a dictionary gets -1 and is dropped by the range check below, as
        // type 32 would be.
        const long long type = waypoint ? WaypointRecord::integer(waypoint, "waypoint_type") : -1;
        if (type >= 0 && type < kTypeCount)
            lists_[static_cast<std::size_t>(type)]->addObject(item);
    }
    const auto weight = [](const NSObject* item) {
        return WaypointRecord::integer(dynamic_cast<const NSDictionary*>(item), "weight");
    };
    // The comparison is strict, so two equal weights give false both ways, as a sort needs.
    for (auto& list : lists_)
        list->sortUsingComparator([&weight](const NSObject* a, const NSObject* b) { return weight(a) > weight(b); });
}

void VisibleWaypoints::setListForType(int type, const NSArray* waypoints)
{
    if (type < 0 || type >= kTypeCount)
        return;
    // A new list is filled and then swapped in; null leaves the type with an empty list.
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(0);
    if (waypoints)
        list->addObjectsFromArray(waypoints);
    lists_[static_cast<std::size_t>(type)] = list;
}

const NSArray* VisibleWaypoints::listForType(int type) const
{
    return type >= 0 && type < kTypeCount ? lists_[static_cast<std::size_t>(type)].get() : none_.get();
}
