#include "app/map/MapState.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"

MapState* MapState::sharedState()
{
    static MapState* const shared = keptForever(new MapState());
    return shared;
}

double MapState::clampedScale(double scale)
{
    if (!(scale >= kMinScale))
        return kMinScale;
    return scale > kMaxScale ? kMaxScale : scale;
}

void MapState::setTarget(Target target)
{
    const bool same = target.waypoint.get() == target_.waypoint.get() &&
                      target.referenceLatitude == target_.referenceLatitude &&
                      target.referenceLongitude == target_.referenceLongitude &&
                      target.originLatitude == target_.originLatitude && target.originLongitude == target_.originLongitude;
    target_ = std::move(target);
    if (!same)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(kTargetDidChangeNotification), Ref<NSObject>(this), nullptr);
}
