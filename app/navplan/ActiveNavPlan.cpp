#include "app/navplan/ActiveNavPlan.h"

#include "platform/foundation/NSString.h"
#include "platform/ui/UIImage.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Null until asked for, and again after clearRouteNavigation.
Ref<UINavigationController>& routeNavigation()
{
    static Ref<UINavigationController> shared;
    return shared;
}

}  // namespace

ActiveNavPlan* ActiveNavPlan::sharedController()
{
    static ActiveNavPlan* const shared = [] {
        auto* made = new ActiveNavPlan();
        made->retain();  // kept for the process
        return made;
    }();
    return shared;
}

ActiveNavPlan::ActiveNavPlan() : ActiveNavPlan(Ref<ActiveRoute>(ActiveRoute::sharedRoute())) {}

ActiveNavPlan::ActiveNavPlan(Ref<ActiveRoute> route) : route_(std::move(route))
{
    setTitle(localizedNSString(NSString::stringWithUTF8String(kIdentifier).get()));
    tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
}

UINavigationController* ActiveNavPlan::routeNavigationController()
{
    Ref<UINavigationController>& shared = routeNavigation();
    if (!shared) {
        shared = makeRef<UINavigationController>(Ref<UIViewController>(sharedController()));
        shared->navigationBar()->setBarStyle(UIBarStyleBlack);
        shared->tabBarItem()->setImage(UIImage::imageNamed(kTabImage));
    }
    return shared.get();
}

void ActiveNavPlan::clearRouteNavigation() { routeNavigation() = nullptr; }
