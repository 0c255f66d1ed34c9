#pragma once

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"

// The route being flown: the navigation plan dictionary (shared by reference
// with every plan screen) and the name it is saved under. The route screen
// (ActiveNavPlan) edits it; the map, the 3D view and the services read it
// here. Main thread only.
class ActiveRoute : public NSObject {
public:
    // Posted in the platform centre, with the route as object, when another
    // plan (or none) becomes the active one.
    static constexpr char kActiveRouteDidChangeNotification[] = "ActiveRouteDidChange";
    // Posted the same way when a plan screen has changed a plan and the
    // route's screen should show it again.
    static constexpr char kActiveRouteNeedsRefreshNotification[] = "ActiveRouteNeedsRefresh";

    // The process's active route, made on first use.
    static ActiveRoute* sharedRoute();
    ActiveRoute() = default;

    // The plan; nil for none.
    const Ref<NSMutableDictionary>& navigationPlan() const noexcept { return navigationPlan_; }
    // Takes the plan as it is (no copy); announces it when it is another one.
    void setNavigationPlan(Ref<NSMutableDictionary> plan);
    // The name of the plan's file, once it has one.
    const Ref<NSString>& saveName() const noexcept { return saveName_; }
    void setSaveName(Ref<NSString> name) { saveName_ = std::move(name); }
    // The plan's "Legs", the same array as in the plan; nil without a plan.
    Ref<NSArray> legs() const;

    // Set when a plan's title or wind was edited and not yet saved.
    bool isDirty() const noexcept { return dirty_; }
    void setDirty(bool dirty) noexcept { dirty_ = dirty; }
    // Asks the route's screen to show the plan again.
    void refresh();

private:
    Ref<NSMutableDictionary> navigationPlan_;
    Ref<NSString> saveName_;
    bool dirty_ = false;
};
