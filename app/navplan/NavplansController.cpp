#include "app/navplan/NavplansController.h"

#include "app/navplan/NavPlanTexts.h"

NavplansController::NavplansController(Ref<NavPlanStore> store) : store_(std::move(store)) {}

NavplansController* NavplansController::sharedController()
{
    static NavplansController* const shared = keptForever(new NavplansController(Ref<NavPlanStore>(NavPlanStore::sharedStore())));
    return shared;
}

Ref<NSData> NavplansController::gpxRepresentationOfFlightPlan(const NSDictionary* plan) const
{
    return NavPlanTexts::gpx(plan);
}

Ref<NSString> NavplansController::veZEDRepresentationOfFlightPlan(const NSDictionary* plan) const
{
    return NavPlanTexts::serviceXML(plan);
}
