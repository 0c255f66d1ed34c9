/*
 * Edits the active route from the map. Points are appended, swapped, removed or dragged in the
 * plan's own legs array, while the two direct-to ends sit in a separate list held by the overlay.
 * A touch first gets a temporary waypoint from navplanPointForTouch, and dragEditingWaypoint then
 * writes new coordinates into that same object, so the list holding it follows by itself. A
 * direct-to end is exchanged for a close database waypoint when it moves into the route, and the
 * target end also when edit mode is left without a usable route.
 */
#include "app/map/MapRouteEditor.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/aerodata/WaypointDatabases.h"
#include "app/map/ElevationCompositionView.h"
#include "app/map/GPSView.h"
#include "app/map/WaypointOverlayController.h"
#include "app/navplan/ActiveRoute.h"
#include "app/navplan/NavPlanRecord.h"
#include "kit/ui/VectorStripedView.h"
#include "pelindor/aerodata/CoordinatesManager.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

// Callers that measure distances pass NAN as the fallback: a distance that comes out as NAN fails
// every "<" test, so a record without coordinates is not taken for a near one.
double numberFor(const NSDictionary* waypoint, const char* key, double fallback)
{
    return NavPlanRecord::doubleValue(waypoint, key, fallback);
}

// A missing key, or a value that is not a number object, counts as not temporary.
bool isTemporary(const NSDictionary* waypoint)
{
    auto* flag = dynamic_cast<NSNumber*>(NavPlanRecord::object(waypoint, "temporary").get());
    return flag && flag->boolValue();
}

double metresBetween(const NSDictionary* a, const NSDictionary* b)
{
    return GeoUtilities::distanceBetween(numberFor(a, NavPlanRecord::kLatitudeKey, NAN),
                                         numberFor(a, NavPlanRecord::kLongitudeKey, NAN),
                                         numberFor(b, NavPlanRecord::kLatitudeKey, NAN),
                                         numberFor(b, NavPlanRecord::kLongitudeKey, NAN));
}

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// The localised format with each "%@" taken, in order, by the next text.
std::string filled(const char* key, const std::vector<std::string>& texts)
{
    std::string format = localized(key), out;
    std::size_t next = 0, from = 0;
    for (std::size_t at = format.find("%@"); at != std::string::npos; at = format.find("%@", from)) {
        out += format.substr(from, at - from);
        // A placeholder with no text left is dropped: "%@ / %@" filled with just "A" gives "A / ".
        if (next < texts.size())
            out += texts[next++];
        // The search goes on in the format, past the placeholder, so a "%@" inside an inserted
        // text is never filled in turn.
        from = at + 2;
    }
    return out + format.substr(from);
}

// A copy of the record the plan can own: mutable, without the symbol picture.
Ref<NSMutableDictionary> planRecord(const NSDictionary* waypoint)
{
    return NavPlanRecord::mutableCopyWithout(waypoint, NavPlanRecord::kSymbolKey);
}

}  // namespace

MapRouteEditor::MapRouteEditor(GPSView& view, ActiveRoute& route)
    : view_(view), route_(route), databaseLookup_([](const NSDictionary* waypoint, double& distance) {
          // The shared databases are asked for when a lookup runs, not when the editor is
          // constructed.
          return WaypointDatabases::sharedDatabases()->findWaypointClosestFromWaypoint(waypoint, &distance);
      })
{
}

// ---- the route points

NSMutableArray* MapRouteEditor::flightPlan() const { return dynamic_cast<NSMutableArray*>(route_.legs().get()); }

void MapRouteEditor::setFlightPlan(Ref<NSArray> points)
{
    // No list and an empty list differ: null drops the plan, while an empty array still makes a
    // plan with zero legs.
    if (!points) {
        clearFlightPlan();
        return;
    }
    Ref<NSMutableDictionary> plan = NavPlanRecord::newPlan();
    // The points go into a fresh mutable array. flightPlan() needs a mutable one to answer it, and
    // later edits leave the caller's array unchanged.
    Ref<NSMutableArray> legs = NSMutableArray::arrayWithCapacity(points->count());
    legs->addObjectsFromArray(points.get());
    plan->setObject(legs, nsString(NavPlanRecord::kLegsKey));
    route_.setSaveName(nullptr);
    route_.setNavigationPlan(plan);
}

void MapRouteEditor::addWaypointToFlightPlan(Ref<NSDictionary> waypoint)
{
    if (!waypoint)
        return;
    // flightPlan() is also null when the legs are not a mutable array. In both cases a new plan
    // takes over, so the next line has an array to append to.
    if (!flightPlan())
        setFlightPlan(NSMutableArray::arrayWithCapacity(4));
    // A temporary waypoint goes in as the same object, so dragging it later moves the route point.
    // Other records go in as a mutable copy, which keeps edits of the route out of the source
    // record.
    flightPlan()->addObject(isTemporary(waypoint.get()) ? Ref<NSObject>(waypoint) : Ref<NSObject>(planRecord(waypoint.get())));
    view_.navplanLayer()->setNeedsDisplay();
}

void MapRouteEditor::clearFlightPlan()
{
    route_.setSaveName(nullptr);
    route_.setNavigationPlan(nullptr);
}

void MapRouteEditor::replaceRoutePoint(std::size_t index, Ref<NSDictionary> waypoint)
{
    // An index past the end or a null waypoint leaves the route as it was.
    NSMutableArray* legs = flightPlan();
    if (!legs || index >= legs->count() || !waypoint)
        return;
    // The plan screens hold this very array: it changes in place.
    std::vector<Ref<NSObject>> after;
    // With legs A, B, C and index 1, this saves C, the loop below cuts the array back to A, and
    // then the new point and C are appended. The saved references keep the tail's points alive
    // while the array lets them go.
    for (std::size_t i = index + 1; i < legs->count(); ++i)
        after.push_back(legs->objectAtIndex(i));
    while (legs->count() > index)
        legs->removeObjectAtIndex(legs->count() - 1);
    legs->addObject(waypoint);
    for (Ref<NSObject>& point : after)
        legs->addObject(std::move(point));
}

// ---- edit mode

void MapRouteEditor::enterEditMode(bool edit)
{
    // The mode is set first because affectLegToElevationView, called at the end, reads it back
    // from the view.
    view_.setEditMode(edit);
    view_.touchController().dropEditingWaypoint();
    if (GPSDataBar* bar = view_.dataBar())
        bar->eetView()->setHidden(edit);
    if (edit) {
        // Entering twice in a row must not stack two banners, so the earlier one is taken off
        // before the new one is made.
        if (topEditView_)
            topEditView_->removeFromSuperview();
        UIView* parent = view_.superview();
        // A map without a superview gets a banner sized from its own bounds. It is kept in
        // topEditView_ but not shown in a view.
        const CGRect home = parent ? parent->bounds() : view_.bounds();
        auto banner = makeRef<VectorStripedView>(CGRectMake(home.origin.x, home.origin.y, home.size.width, kBannerHeight));
        banner->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
        banner->setDisplayText(localizedNSString(nsString("kEDITMODE").get()));
        topEditView_ = banner;
        if (parent)
            parent->addSubview(topEditView_);
    } else {
        if (topEditView_)
            topEditView_->removeFromSuperview();
        topEditView_ = nullptr;
        NSMutableArray* legs = flightPlan();
        NSArray* ends = directToPoints();
        // The direct-to target counts only when the route has fewer than two points, so a real
        // route leaves the selected waypoint alone here.
        if ((!legs || legs->count() < 2) && ends && ends->count() == 2) {
            Ref<NSDictionary> target = NavPlanRecord::recordAtIndex(ends, 1);
            Ref<NSDictionary> stored = dbWaypointForTemporaryWaypoint(target.get());
            view_.setWaypoint(stored ? stored : target);
        }
        view_.checkForNextLeg();
    }
    affectLegToElevationView();
    view_.refreshMapModeButton();
}

NSArray* MapRouteEditor::directToPoints() const { return view_.overlay().directToPoints(); }

// ---- grabbing and dragging

Ref<NSDictionary> MapRouteEditor::navplanPointForTouch(CGPoint point)
{
    // Outside edit mode the route is passed as null, which the loop below skips, leaving just the
    // direct-to ends.
    NSMutableArray* legs = view_.editMode() ? flightPlan() : nullptr;
    NSArray* ends = directToPoints();
    Ref<NSDictionary> candidate;
    std::size_t candidateIndex = kNotFound;
    bool inRoute = false;
    // A starting value well above kGrabRadius; the real limit is applied once the nearest point is
    // known.
    double best = 1000;
    const auto consider = [&](NSArray* points, bool route) {
        for (std::size_t i = 0; points && i < points->count(); ++i) {
            Ref<NSDictionary> waypoint = NavPlanRecord::recordAtIndex(points, i);
            if (!waypoint)
                continue;
            const CGPoint p = view_.pointForLon(numberFor(waypoint.get(), NavPlanRecord::kLongitudeKey, NAN),
                                                numberFor(waypoint.get(), NavPlanRecord::kLatitudeKey, NAN));
            const double distance = std::hypot(p.x - point.x, p.y - point.y);
            // The strict comparison keeps the earlier point on a tie, and since the route is
            // searched first it wins over a direct-to end at the same distance.
            if (distance < best) {
                best = distance;
                candidate = waypoint;
                candidateIndex = i;
                inRoute = route;
            }
        }
    };
    consider(legs, true);
    consider(ends, false);
    // A point at exactly 25 is still grabbed.
    if (!candidate || best > kGrabRadius)
        return nullptr;
    // Grabbing the same point again gives the same object, so repeated touches do not pile up new
    // waypoints.
    if (isTemporary(candidate.get()))
        return candidate;
    Ref<NSDictionary> grabbed =
        view_.makeTempWaypointAtLon(numberFor(candidate.get(), NavPlanRecord::kLongitudeKey, 0),
                                    numberFor(candidate.get(), NavPlanRecord::kLatitudeKey, 0));
    // Without this swap the drag would change an object the route does not hold, and the drawn leg
    // would stay where it was.
    if (inRoute)
        replaceRoutePoint(candidateIndex, grabbed);
    return grabbed;
}

void MapRouteEditor::dragEditingWaypoint(NSDictionary* waypoint, CGPoint point)
{
    // The coordinates are written in place, so a record that is not mutable is ignored.
    auto* moved = dynamic_cast<NSMutableDictionary*>(waypoint);
    if (!moved)
        return;
    double longitude = 0, latitude = 0;
    view_.lonLatForPoint(longitude, latitude, point);
    // The record gets coordinates rounded to float. Near 43.6 degrees one float step is about
    // 0.000004 degrees, less than half a metre on the ground.
    moved->setObject(NSNumber::numberWithDouble(static_cast<float>(longitude)), nsString(NavPlanRecord::kLongitudeKey));
    moved->setObject(NSNumber::numberWithDouble(static_cast<float>(latitude)), nsString(NavPlanRecord::kLatitudeKey));
    NSArray* ends = directToPoints();
    // The ends are recognised by object identity, not by name. With no direct-to list at all,
    // whichever point is dragged moves the reference end; with an empty list, neither end moves.
    const bool target = !ends || (ends->count() > 1 && ends->peekObjectAtIndex(1) == waypoint);
    const bool origin = ends && ends->count() > 0 && ends->peekObjectAtIndex(0) == waypoint;
    if (target) {
        // The view's leg end takes the unrounded values, so it can differ from the record by the
        // float rounding.
        view_.referenceLon_ = longitude;
        view_.referenceLat_ = latitude;
    } else if (origin) {
        view_.originLon_ = longitude;
        view_.originLat_ = latitude;
    }
    view_.navplanLayer()->setNeedsDisplay();
}

Ref<NSDictionary> MapRouteEditor::dbWaypointForTemporaryWaypoint(NSDictionary* waypoint) const
{
    if (!waypoint)
        return nullptr;
    // Starting at infinity means a lookup that leaves the distance unset counts as too far away.
    double distance = INFINITY;
    Ref<NSMutableDictionary> closest = databaseLookup_ ? databaseLookup_(waypoint, distance) : nullptr;
    // Written as a negated "<" so that a NAN distance is refused as well; exactly 200 metres is
    // also too far.
    if (!closest || !(distance < kDatabaseReach))
        return nullptr;
    return WaypointOverlayController::cleanWaypointForWaypoint(closest.get());
}

// ---- the long touch

void MapRouteEditor::createWaypointLongTouch(CGPoint point)
{
    Ref<NSArray> found = view_.waypointsAtPosition(point);
    const std::size_t count = found ? found->count() : 0;
    if (count == 1) {
        Ref<NSDictionary> only = WaypointOverlayController::cleanWaypointForWaypoint(
            static_cast<NSDictionary*>(found->peekObjectAtIndex(0)));
        view_.setClosestWaypoint(only);
        view_.presentOverlayForWaypoint(only);
        return;
    }
    if (count > 1) {
        // The bubble gets the touch controller's original touch point, not the overlay-layer point
        // used for the search.
        view_.popups().presentResults(found, view_.touchController().originalTouchPoint());
        return;
    }
    double longitude = 0, latitude = 0;
    view_.lonLatForPoint(longitude, latitude, point);
    // The waypoint is stored before the sheet comes up, so it is already in place when a button is
    // pressed.
    view_.commands().setTemporaryWaypoint(view_.makeTempWaypointAtLon(longitude, latitude));
    view_.commands().presentNewWaypointSheet(newWaypointTitle(longitude, latitude));
}

Ref<NSString> MapRouteEditor::newWaypointTitle(double longitude, double latitude) const
{
    std::string coordinates;
    {
        // The text is copied into the std::string while the pool is open, since an autoreleased
        // object may be gone once the pool closes. The formatter takes latitude first, unlike this
        // method.
        BaseAutoreleasePool pool;
        BaseString* text = CoordinatesManager::sharedManager()->formattedCoordinate(latitude, longitude, baseString(" "),
                                                                                   baseString("  "));
        coordinates = text ? text->cString() : "";
    }
    // The edit-mode title returns before the sensors are read, so it needs no bearing or distance.
    if (view_.editMode())
        return nsString(filled("kNewWaypoint", {coordinates}));
    const SensorsManager* sensors = view_.sensors();
    const double bearing = view_.useMagneticNorth() ? sensors->magneticAngleToLat(latitude, longitude)
                                                    : sensors->angleToLat(latitude, longitude);
    char degrees[16];
    // The cast drops the fraction instead of rounding: 5.9 becomes "005°". In UTF-8 that is five
    // bytes and the terminator, well inside the buffer.
    std::snprintf(degrees, sizeof degrees, "%03i\u00b0", static_cast<int>(bearing));
    return nsString(filled("kNewWaypointFormat",
                           {coordinates, degrees, sensors->formattedDistance(sensors->distanceToLat(latitude, longitude))}));
}

// ---- the profile's leg

void MapRouteEditor::affectLegToElevationView()
{
    ElevationCompositionView* profile = ElevationCompositionView::sharedView();
    NSMutableArray* legs = flightPlan();
    if (view_.editMode() && legs && legs->count() >= 2) {
        Ref<NSDictionary> first = NavPlanRecord::recordAtIndex(legs, 0), second = NavPlanRecord::recordAtIndex(legs, 1);
        profile->setWp1(first);
        profile->setWp2(second);
        // A route A, B, C gives the title "A - B"; later legs are not shown.
        profile->setTitle(nsString(NavPlanRecord::text(first.get(), NavPlanRecord::kIdentifierKey) + " - " +
                                   NavPlanRecord::text(second.get(), NavPlanRecord::kIdentifierKey)));
        // Recaching comes after both ends are set, so the values belong to the new leg.
        profile->recacheValues();
    } else {
        // Leaving edit mode, or a route with fewer than two points, clears the leg so that an old
        // one does not linger.
        profile->setWp1(nullptr);
        profile->setWp2(nullptr);
        profile->setTitle(nullptr);
    }
    profile->setEditMode(view_.editMode());
    profile->refreshView(nullptr);
}

std::size_t MapRouteEditor::indexInFlightPlanForWaypoint(NSDictionary* waypoint, std::size_t start) const
{
    NSMutableArray* legs = flightPlan();
    if (!waypoint || !legs)
        return kNotFound;
    const std::string identifier = NavPlanRecord::text(waypoint, NavPlanRecord::kIdentifierKey);
    // A start at or past the end skips the loop and gives kNotFound.
    for (std::size_t i = start; i < legs->count(); ++i) {
        Ref<NSDictionary> point = NavPlanRecord::recordAtIndex(legs, i);
        // The identifier alone would not do, because user waypoints can share one name and a route
        // may pass a name twice; the distance tells them apart.
        if (point && NavPlanRecord::text(point.get(), NavPlanRecord::kIdentifierKey) == identifier &&
            metresBetween(point.get(), waypoint) < kSamePointReach)
            return i;
    }
    return kNotFound;
}

// ---- a picked waypoint

void MapRouteEditor::moveDirectToIntoRoute(bool onlyIntoEmptyRoute)
{
    NSArray* ends = directToPoints();
    NSMutableArray* legs = flightPlan();
    // Taken before the loop adds points, because the last condition needs to know how the route
    // was at the start.
    const bool routeEmpty = !legs || legs->count() == 0;
    if (ends && ends->count() == 2 && (routeEmpty || !onlyIntoEmptyRoute)) {
        for (std::size_t i = 0; i < 2; ++i) {
            Ref<NSDictionary> end = NavPlanRecord::recordAtIndex(ends, i);
            Ref<NSDictionary> stored = dbWaypointForTemporaryWaypoint(end.get());
            addWaypointToFlightPlan(stored ? stored : end);
        }
    }
    // When only an empty route may take the ends and the route has points, the direct-to list is
    // kept as it is.
    if (!onlyIntoEmptyRoute || routeEmpty)
        view_.overlay().setDirectToPoints(NSMutableArray::arrayWithCapacity(2));
}

void MapRouteEditor::editWaypointAction(bool fromSearchPane)
{
    Ref<NSDictionary> picked(view_.closestWaypoint());
    // Without a shared controller the code is 0, and then only the search pane's flag leads to a
    // change of the route.
    const int code = WaypointOverlayController::sharedController()
                         ? WaypointOverlayController::sharedController()->editMode()
                         : 0;
    if (code == 1 || fromSearchPane) {
        // Complete direct-to ends go in before the pick, even into a filled route: A with ends P
        // and Q and pick X becomes A, P, Q, X.
        moveDirectToIntoRoute(false);
        addWaypointToFlightPlan(picked);
    } else if (code == 2) {
        // Only the first match goes; a second pass through the same waypoint stays in the route.
        const std::size_t index = indexInFlightPlanForWaypoint(picked.get(), 0);
        if (index != kNotFound)
            flightPlan()->removeObjectAtIndex(index);
    } else if (code == 4) {
        // addWaypointToDB takes no argument, so the pick is set as the temporary waypoint
        // beforehand.
        view_.commands().setTemporaryWaypoint(picked);
        view_.addWaypointToDB();
    }
    view_.mySetNeedsDisplay();
    // The pick is used up whatever the code was, even when nothing matched.
    view_.setClosestWaypoint(nullptr);
    view_.commands().setTemporaryWaypoint(nullptr);
}

void MapRouteEditor::addOfferedWaypoint(Ref<NSDictionary> offered)
{
    // The order matters: adding the offered point first would make the route non-empty and keep
    // the direct-to ends out.
    moveDirectToIntoRoute(true);
    addWaypointToFlightPlan(std::move(offered));
}
