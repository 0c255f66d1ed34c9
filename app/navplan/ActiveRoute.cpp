/*
 * Holds the active plan by reference and tells observers through the notification centre when it
 * is replaced or should be shown again.
 */
#include "app/navplan/ActiveRoute.h"

#include "app/navplan/NavPlanRecord.h"
#include "platform/foundation/NSNotificationCenter.h"

ActiveRoute* ActiveRoute::sharedRoute()
{
    static ActiveRoute* const shared = keptForever(new ActiveRoute());
    return shared;
}

void ActiveRoute::setNavigationPlan(Ref<NSMutableDictionary> plan)
{
    // Compared before the move, which empties the argument, and posted after the store, so an
    // observer that asks for the plan gets the new one.
    const bool another = plan.get() != navigationPlan_.get();
    navigationPlan_ = std::move(plan);
    if (another)
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(kActiveRouteDidChangeNotification), Ref<NSObject>(this), nullptr);
}

Ref<NSArray> ActiveRoute::legs() const
{
    return NavPlanRecord::legs(navigationPlan_.get());
}

void ActiveRoute::refresh()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(
        NSString::stringWithUTF8String(kActiveRouteNeedsRefreshNotification), Ref<NSObject>(this), nullptr);
}
