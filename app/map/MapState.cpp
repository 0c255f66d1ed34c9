/*
 * Stores what the map shows and tells observers when it changes. The setters here store the new
 * value before they post, so an observer that reads the state back gets the new one. Setting a
 * value that is already in place posts nothing, which also keeps an observer that sets it again
 * from starting a loop.
 */
#include "app/map/MapState.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"

MapState* MapState::sharedState()
{
    static MapState* const shared = keptForever(new MapState());
    return shared;
}

double MapState::clampedScale(double scale)
{
    // Written as a negated comparison to catch not-a-number, which fails every comparison and
    // would otherwise be returned as it is. A scale of 5000 gives 1125.
    if (!(scale >= kMinScale))
        return kMinScale;
    return scale > kMaxScale ? kMaxScale : scale;
}

void MapState::setTarget(Target target)
{
    // Compared before target_ is overwritten. The waypoint is compared by address, so a new record
    // with equal contents counts as a change.
    const bool same = target.waypoint.get() == target_.waypoint.get() &&
                      target.referenceLatitude == target_.referenceLatitude &&
                      target.referenceLongitude == target_.referenceLongitude &&
                      target.originLatitude == target_.originLatitude && target.originLongitude == target_.originLongitude;
    target_ = std::move(target);
    if (!same)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(kTargetDidChangeNotification), Ref<NSObject>(this), nullptr);
}

void MapState::displayChanged()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(kDisplayDidChangeNotification), Ref<NSObject>(this), nullptr);
}

void MapState::setWidgetMask(int mask)
{
    if (mask == widgetMask_)
        return;
    widgetMask_ = mask;
    displayChanged();
}

void MapState::setFilteredMask(uint32_t mask)
{
    // Masked before comparing, so bits outside the range cannot cause a notification: 0x1fffffff
    // becomes 0x1ffffffe, the starting value.
    mask &= kShownTypesMask;
    if (mask == filteredMask_)
        return;
    filteredMask_ = mask;
    displayChanged();
}

void MapState::setNightMode(bool night)
{
    if (night == nightMode_)
        return;
    nightMode_ = night;
    displayChanged();
}

void MapState::setTerrainDisabled(bool disabled)
{
    if (disabled == terrainDisabled_)
        return;
    terrainDisabled_ = disabled;
    // The setting is written before the notification, so observers that read it find the new
    // value.
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(disabled),
                                                      NSString::stringWithUTF8String(kTerrainDisabledKey));
    displayChanged();
}
