/*
 * Turns the outcome of a map tap into something on screen. A tap with no result takes the phone's
 * card away, one result opens directly, and several go into a bubble whose chosen row comes back
 * through the delegate call and opens after a delay. Both ways of opening meet in
 * presentOverlayForWaypoint, which sends stations to a weather screen and the rest to the one
 * shared waypoint card. The touch point is stored first, because a tablet's popover is anchored to
 * it later.
 */
#include "app/map/MapPopups.h"

#include "app/aerodata/WaypointVocabulary.h"
#include "app/map/GPSView.h"
#include "app/map/WaypointOverlayController.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/eventloop/ObjC_Object_handler.h"

namespace {

NSObject* entry(const NSDictionary* dictionary, const char* name)
{
    return dictionary ? dictionary->objectForKey(nsString(name).get()).get() : nullptr;
}

// The fallback also stands in for a value that is not a number.
double numberFor(const NSDictionary* dictionary, const char* name, double fallback)
{
    auto* number = dynamic_cast<NSNumber*>(entry(dictionary, name));
    return number ? number->doubleValue() : fallback;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

std::function<Ref<UIViewController>(const std::string&)>& weatherScreens()
{
    // The function object is allocated once and not deleted, so it stays usable while other
    // statics are destroyed at exit. All MapPopups objects share it.
    static std::function<Ref<UIViewController>(const std::string&)>& maker =
        *new std::function<Ref<UIViewController>(const std::string&)>();
    return maker;
}

}  // namespace

MapPopups::MapPopups(GPSView& map) : map_(map) {}

MapPopups::~MapPopups()
{
    *alive_ = false;
    // The bubble may be held elsewhere and outlive this object; its plain delegate pointer must
    // not stay behind.
    if (waypointsPopOver_)
        waypointsPopOver_->setDelegate(nullptr);
}

void MapPopups::setWeatherScreens(std::function<Ref<UIViewController>(const std::string& stationId)> maker)
{
    weatherScreens() = std::move(maker);
}

void MapPopups::tapHitTest(const MapHitTester::Scene& scene, CGPoint point, CGPoint touchPoint)
{
    // Kept for presentInPopover, which may run only after the delay of a chosen row.
    touchPoint_ = touchPoint;
    const MapHitTester::Tap tap = MapHitTester::tapHitTest(scene, point);
    // The hit test decides whether the earlier pick is forgotten; an empty result list alone does
    // not clear it.
    if (tap.emptyAirspaces)
        closestWaypoint_.reset();
    const std::size_t count = tap.results ? tap.results->count() : 0;
    if (count == 0) {
        if (overlay_)
            overlay_->removeFromSuperview();
        overlay_.reset();
        return;
    }
    if (count == 1) {
        // The cast is unchecked: it relies on the hit test putting nothing but dictionaries in its
        // results.
        Ref<NSDictionary> result(static_cast<NSDictionary*>(tap.results->peekObjectAtIndex(0)));
        closestWaypoint_ = result;
        closestWaypoint_ = WaypointOverlayController::cleanWaypointForWaypoint(result.get());
        presentOverlayForWaypoint(closestWaypoint_);
        return;
    }
    presentResults(tap.results, touchPoint);
}

void MapPopups::presentResults(Ref<NSArray> results, CGPoint touchPoint)
{
    touchPoint_ = touchPoint;
    // The former bubble goes without animation, so that it does not fade beside its successor.
    if (waypointsPopOver_)
        waypointsPopOver_->hide(false);
    // The bubble is placed within the map's bounds and added to the map itself, so the touch point
    // must be in the map view's coordinates.
    waypointsPopOver_ = makeRef<MapPopupBubble>(touchPoint, map_.bounds(), std::move(results));
    waypointsPopOver_->setFillColor(UIColor::colorWithRed(0, 0, 0, 0.6));
    waypointsPopOver_->setDelegate(this);
    waypointsPopOver_->showInView(&map_, true);
}

void MapPopups::didSelectRowAtIndex(long row)
{
    NSArray* model = waypointsPopOver_ ? waypointsPopOver_->model() : nullptr;
    // The row is checked against the bubble's present model, which may be missing or shorter than
    // the row suggests.
    if (!model || row < 0 || static_cast<std::size_t>(row) >= model->count())
        return;
    Ref<NSDictionary> result(static_cast<NSDictionary*>(model->peekObjectAtIndex(static_cast<std::size_t>(row))));
    // The pick is known at once, while its opening waits. The delayed call holds the result by
    // reference count, so a new bubble in the meantime does not take it away.
    closestWaypoint_ = WaypointOverlayController::cleanWaypointForWaypoint(result.get());
    // The bubble's fade ends before the card comes.
    NSRunLoop::mainRunLoop()->performAfterDelay(
        [this, alive = alive_, result] {
            // The flag is shared and outlives the popups, so it can be read before `this` is
            // touched.
            if (*alive)
                presentOverlayForWaypoint(result);
        },
        kChosenRowDelay);
}

void MapPopups::presentOverlayForWaypoint(Ref<NSDictionary> waypoint)
{
    // A station leaves here, before edit codes, Morse or the card come into play.
    if (auto* station = dynamic_cast<NSDictionary*>(entry(waypoint.get(), "weatherStation"))) {
        presentWeatherScreen(station);
        return;
    }
    WaypointOverlayController* card = WaypointOverlayController::sharedController();
    if (!card)
        return;
    // Zero outside edit mode. In edit mode the bits add up: the tests expect 3 for a waypoint in
    // the route and 5 for a temporary one outside it.
    int code = 0;
    if (map_.editMode()) {
        code = WaypointOverlayController::kEditCode;
        // Route entries are compared with isEqual, so a separate record with equal contents counts
        // as the same waypoint.
        if (NSArray* route = map_.flightPlan())
            for (std::size_t i = 0; i < route->count(); ++i)
                if (route->peekObjectAtIndex(i)->isEqual(waypoint.get()))
                    code |= WaypointOverlayController::kInRouteCode;
        auto* temporary = dynamic_cast<NSNumber*>(entry(waypoint.get(), "temporary"));
        if (temporary && temporary->boolValue())
            code |= WaypointOverlayController::kTemporaryCode;
    }
    card->setEditMode(code);
    // A missing type counts as 0 and so stays silent; 10 and 16 themselves still play.
    const double type = numberFor(waypoint.get(), "waypoint_type", 0);
    if (type >= 10 && type <= 16)
        postMorse(waypoint.get());
    if (isTablet()) {
        card->setOwner(&map_);
        card->updateWithWaypoint(waypoint, WaypointVocabulary::types().get());
        presentInPopover(Ref<UIViewController>(card));
        return;
    }
    // The card's view is shared between waypoints, so the former overlay is usually the very view
    // about to be added again.
    if (overlay_)
        overlay_->removeFromSuperview();
    // Not null here, because the card was found above.
    overlay_ = Ref<UIView>(overlayForWaypoint(waypoint.get()));
    overlay_->setAlpha(0.8);
    if (UIView* parent = map_.superview())
        parent->addSubview(overlay_);
    card->updateWithWaypoint(waypoint, WaypointVocabulary::types().get());
    // In the coordinates of the map's parent, and set after the update so that this frame is the
    // one that stays.
    overlay_->setFrame(CGRectMake(0, 10, kPopoverSize, kPopoverSize));
}

UIView* MapPopups::overlayForWaypoint(NSDictionary*)
{
    WaypointOverlayController* card = WaypointOverlayController::sharedController();
    if (!card)
        return nullptr;
    card->setOwner(&map_);
    return card->view();
}

void MapPopups::dismissOverlays()
{
    // The popover object is kept after it closes and can still be asked whether it is visible; the
    // phone's overlay is let go.
    if (waypointPopOver_)
        waypointPopOver_->dismissPopoverAnimated(true);
    if (overlay_)
        overlay_->removeFromSuperview();
    overlay_.reset();
}

void MapPopups::presentWeatherScreen(NSDictionary* station)
{
    auto* identifier = dynamic_cast<NSString*>(entry(station, "waypoint_id"));
    const auto& maker = weatherScreens();
    // An empty std::function throws when called, so the maker is tested first. A station without a
    // text identifier opens nothing either.
    Ref<UIViewController> screen = maker && identifier ? maker(identifier->text()) : nullptr;
    if (!screen)
        return;
    if (isTablet()) {
        presentInPopover(screen);
        return;
    }
    // On a phone the screen is presented from the window's root controller, so without a key
    // window nothing opens.
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    UIViewController* tabs = window ? window->rootViewController() : nullptr;
    if (!tabs)
        return;
    auto navigation = makeRef<UINavigationController>(screen);
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    screen->setTitle(nsString("METAR/TAF"));
    // The bar's button belongs to the navigation's screen: no cycle.
    UIViewController* presented = navigation.get();
    screen->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
        UIBarButtonSystemItemDone, [presented](UIBarButtonItem*) { presented->dismissViewControllerAnimated(true); }));
    tabs->presentViewController(navigation, true);
}

void MapPopups::presentInPopover(Ref<UIViewController> content)
{
    // The old popover may hold the same shared card as content, so it is closed at once, before
    // the new one takes the card.
    if (waypointPopOver_)
        waypointPopOver_->dismissPopoverAnimated(false);
    waypointPopOver_ = makeRef<UIPopoverController>(std::move(content));
    waypointPopOver_->setPopoverContentSize(CGSizeMake(kPopoverSize, kPopoverSize), false);
    // The anchor is a 20-point square whose origin is the touch point.
    waypointPopOver_->presentPopoverFromRect(CGRectMake(touchPoint_.x, touchPoint_.y, kAnchorSize, kAnchorSize), &map_,
                                             UIPopoverArrowDirectionAny, true);
}

void MapPopups::postMorse(NSDictionary* waypoint)
{
    // Through the base event loop, so that both centres deliver it: the
    // audio cues listen on the base library's.
    BaseAutoreleasePool pool;
    // The base loop carries base objects, hence the converted name and dictionary; the map goes
    // along in a wrapper.
    BaseEventLoop::mainLoop()->postMessage(baseString(kMorsePlayWaypointNotification),
                                           baseDictionaryFromNSDictionary(waypoint),
                                           new (0) ObjC_Object_handler(&map_), 0);
}
