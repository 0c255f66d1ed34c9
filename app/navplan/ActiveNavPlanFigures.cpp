/*
 * Turns one position fix into the figures kept for each waypoint. update() first makes the
 * dictionaries again if their number differs from the route's, then works along the route:
 * waypoints already passed lose their figures, the one flown to takes its distance and bearing
 * straight from the aircraft, and later ones add their leg to a running distance. The order
 * matters, because that running distance starts from the current waypoint.
 */
#include "app/navplan/ActiveNavPlanFigures.h"

#include <cmath>

#include "app/aerodata/WaypointVocabulary.h"
#include "app/navplan/NavPlanEditor.h"
#include "app/navplan/NavPlanRecord.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"

namespace {

// The keys, made once: the update runs at every fix over every waypoint.
struct Keys {
    Ref<NSString> ident = NSString::stringWithUTF8String(ActiveNavPlanFigures::kIdentKey);
    Ref<NSString> name = NSString::stringWithUTF8String(ActiveNavPlanFigures::kNameKey);
    Ref<NSString> symbol = NSString::stringWithUTF8String(ActiveNavPlanFigures::kSymbolKey);
    Ref<NSString> distance = NSString::stringWithUTF8String(ActiveNavPlanFigures::kDistanceKey);
    Ref<NSString> accumulated = NSString::stringWithUTF8String(ActiveNavPlanFigures::kAccumulatedDistanceKey);
    Ref<NSString> course = NSString::stringWithUTF8String(ActiveNavPlanFigures::kCourseKey);
    Ref<NSString> heading = NSString::stringWithUTF8String(ActiveNavPlanFigures::kHeadingKey);
    Ref<NSString> bearing = NSString::stringWithUTF8String(ActiveNavPlanFigures::kBearingKey);
    Ref<NSString> time = NSString::stringWithUTF8String(ActiveNavPlanFigures::kTimeKey);
};

const Keys& keys()
{
    // Allocated once and not deleted, so the key strings stay valid until the process ends, even
    // while other statics are being destroyed.
    static const Keys* const shared = new Keys();
    return *shared;
}

// The cast is unchecked and relies on the array holding just the mutable dictionaries that
// rebuild() puts there. The pointer is borrowed from the array, so it must not be used after a
// rebuild() or clear().
NSMutableDictionary* figuresAt(NSMutableArray* computed, std::size_t index)
{
    return static_cast<NSMutableDictionary*>(computed->objectAtIndex(index).get());
}

void setNumber(NSMutableDictionary* figures, const Ref<NSString>& key, double value)
{
    figures->setObject(NSNumber::numberWithDouble(value), key);
}

}  // namespace

ActiveNavPlanFigures::ActiveNavPlanFigures() : computedLegs_(NSMutableArray::arrayWithCapacity(0)) {}

void ActiveNavPlanFigures::clear() { computedLegs_->removeAllObjects(); }

// Needs a non-null `legs`; update() has already returned for a null one. The array object itself
// stays the same, so a pointer taken from computedLegs() remains good while the entries are
// replaced.
void ActiveNavPlanFigures::rebuild(const NSArray* legs)
{
    const Keys& k = keys();
    computedLegs_->removeAllObjects();
    for (std::size_t i = 0; i < legs->count(); ++i) {
        const Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs, i);
        Ref<NSMutableDictionary> figures = NSMutableDictionary::dictionaryWithCapacity(9);
        figures->setObject(nsString(NavPlanRecord::text(record.get(), NavPlanRecord::kIdentifierKey)), k.ident);
        figures->setObject(nsString(NavPlanRecord::text(record.get(), NavPlanRecord::kNameKey)), k.name);
        // Without a symbol the key is left out altogether, so readers must expect it to be absent.
        if (Ref<UIImage> symbol = record ? WaypointVocabulary::symbolForWaypoint(record.get()) : nullptr)
            figures->setObject(std::move(symbol), k.symbol);
        computedLegs_->addObject(std::move(figures));
    }
}

void ActiveNavPlanFigures::update(const NSArray* legs, long current, const Aircraft& aircraft, const Flight& flight)
{
    const long count = legs ? static_cast<long>(legs->count()) : 0;
    if (count < 1)
        return;
    // Only the number of waypoints is compared. After a reorder at the same count the old
    // identifiers, names and symbols would stay in their rows, so clear() has to come first.
    if (static_cast<long>(computedLegs_->count()) != count)
        rebuild(legs);
    const Keys& k = keys();
    // A leg index below the first waypoint counts as the first.
    const long c = current < 0 ? 0 : current;
    const int g = aircraft.groundspeed;

    // An index beyond the end clears every row: with 3 waypoints and index 5 this loop stops at 3
    // and both steps below are skipped.
    for (long i = 0; i < std::min(c, count); ++i) {
        NSMutableDictionary* passed = figuresAt(computedLegs_.get(), static_cast<std::size_t>(i));
        for (const Ref<NSString>* key : {&k.bearing, &k.heading, &k.course, &k.time, &k.distance, &k.accumulated})
            passed->removeObjectForKey(key->get());
    }

    double along = -1;
    remainingTime_ = -1;
    if (c < count) {
        NSMutableDictionary* figures = figuresAt(computedLegs_.get(), static_cast<std::size_t>(c));
        along = aircraft.distanceToCurrent;
        setNumber(figures, k.accumulated, along);
        setNumber(figures, k.bearing, aircraft.bearingToCurrent);
        // Besides avoiding a division by zero, this drops the time of an earlier fix when the
        // aircraft has no ground speed.
        if (g > 0) {
            remainingTime_ = along / g;
            setNumber(figures, k.time, remainingTime_);
        } else {
            figures->removeObjectForKey(k.time.get());
        }
        // These may remain from an update in which this waypoint was still a later leg; the
        // bearing from the aircraft takes their place.
        figures->removeObjectForKey(k.course.get());
        figures->removeObjectForKey(k.heading.get());
    }

    for (long i = c + 1; i < count; ++i) {
        const Ref<NSDictionary> record = NavPlanRecord::recordAtIndex(legs, static_cast<std::size_t>(i));
        const Ref<NSDictionary> previous = NavPlanRecord::recordAtIndex(legs, static_cast<std::size_t>(i - 1));
        int time = -1, distance = 0, course = 0, heading = 0;
        // The planned time is not used here: the row's time comes from the ground speed, like that
        // of the current waypoint.
        NavPlanEditor::calcEte(&time, &distance, &course, &heading, record.get(), previous.get(), flight.airspeed,
                               flight.windSpeed, flight.windFrom, flight.magnetic);
        NSMutableDictionary* figures = figuresAt(computedLegs_.get(), static_cast<std::size_t>(i));
        along += distance;
        setNumber(figures, k.distance, distance);
        setNumber(figures, k.accumulated, along);
        setNumber(figures, k.course, course);
        setNumber(figures, k.heading, heading);
        figures->removeObjectForKey(k.bearing.get());
        if (g > 0) {
            // Overwritten at each turn, so the last waypoint's time is what remains. With 1000 m
            // to the current waypoint, a next leg of 5100 m and 60 m/s, 6100 / 60 = 101.67 gives
            // 101 s.
            remainingTime_ = std::trunc(along / g);
            setNumber(figures, k.time, remainingTime_);
        } else {
            figures->removeObjectForKey(k.time.get());
        }
    }
}
