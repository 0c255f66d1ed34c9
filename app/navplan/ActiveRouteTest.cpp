/*
 * Checks that a route shares its plan with the caller and announces only a real change of plan,
 * then that the route screen writes through to that route. Plans are compared by pointer
 * throughout, because an edit made in one place has to show in the other.
 */
#include "app/navplan/ActiveRoute.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/navplan/ActiveNavPlan.h"
#include "app/navplan/NavPlanTestSupport.h"
#include "app/navplan/NavplansController.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Counts the changes of one route.
class RouteChanges {
public:
    // Passing the route as the object limits the count to its own posts. The block captures this,
    // so the counter can't be copied and must unregister before it goes.
    explicit RouteChanges(const ActiveRoute* route)
    {
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this](NSNotification*) { ++count; },
            NSString::stringWithUTF8String(ActiveRoute::kActiveRouteDidChangeNotification).get(), route);
    }
    ~RouteChanges() { NSNotificationCenter::defaultCenter()->removeObserver(this); }
    RouteChanges(const RouteChanges&) = delete;
    RouteChanges& operator=(const RouteChanges&) = delete;
    int count = 0;
};

TEST(ActiveRouteTest, AnotherPlanIsAnnouncedAndItsLegsAreThePlansOwn)
{
    Ref<ActiveRoute> route = makeRef<ActiveRoute>();
    RouteChanges changes(route.get());
    EXPECT_EQ(route->legs(), nullptr);

    Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
    route->setNavigationPlan(plan);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(route->navigationPlan().get(), plan.get()) << "held by reference, not copied";
    ASSERT_NE(route->legs(), nullptr);
    EXPECT_EQ(route->legs().get(), NavPlanRecord::legs(plan.get()).get());
    legsOf(plan.get())->addObject(waypointRecord("LSGS", 46.2, 7.3));
    EXPECT_EQ(route->legs()->count(), 1u) << "an edit of the plan is an edit of the route";

    route->setNavigationPlan(plan);
    EXPECT_EQ(changes.count, 1) << "the same plan again";
    // Going from a plan to none is a change too, so the count runs 1, 1, 2 over the three calls.
    route->setNavigationPlan(nullptr);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(route->legs(), nullptr);
}

// The route screen edits the active route: the plan it is given, the
// waypoints it adds and the name a first save gives land there, and a plain
// legs editor keeps its plan to itself.
TEST(ActiveRouteTest, TheRouteScreenEditsTheActiveRoute)
{
    TemporaryDevice device;
    Ref<ActiveRoute> route = makeRef<ActiveRoute>();
    Ref<ActiveNavPlan> screen = makeRef<ActiveNavPlan>(route);
    Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
    screen->setNavigationPlan(plan);
    EXPECT_EQ(route->navigationPlan().get(), plan.get());

    screen->setWaypoint(waypointRecord("LSGG", 46.2, 6.1).get());
    ASSERT_NE(route->legs(), nullptr);
    EXPECT_EQ(route->legs()->count(), 1u);
    // The plan has no name yet, so this first save picks one and leaves it with the route, where
    // the screen reads it back as the same string object.
    ASSERT_TRUE(screen->save());
    ASSERT_TRUE(route->saveName());
    EXPECT_EQ(screen->saveName().get(), route->saveName().get());
    EXPECT_TRUE(std::filesystem::exists(NavplansController::savePath()->text() + "/" + route->saveName()->text() +
                                        ".nav"));

    // A plain editor has no route behind it, so its new plan must leave the active one untouched.
    NavPlanEditor editor;
    editor.setNavigationPlan(NavPlanRecord::newPlan());
    EXPECT_EQ(route->navigationPlan().get(), plan.get());
    // The shared screen is tied to the shared route, unlike the screen above, which was given its
    // own.
    EXPECT_EQ(ActiveNavPlan::sharedController()->route(), ActiveRoute::sharedRoute());
}

} // namespace
