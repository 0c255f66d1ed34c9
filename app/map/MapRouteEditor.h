#pragma once

#include <cstddef>
#include <functional>
#include <limits>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIView.h"

class ActiveRoute;
class GPSView;

// Route editing on the map: edit mode with its banner, the route and
// direct-to points a finger grabs and drags, the long touch that offers a
// new waypoint, and what a picked waypoint does to the route. The map's
// route points are the active route's "Legs" (the plan's own array, shared
// with the plan screens): adding, grabbing and storing a point changes the
// plan being flown. Main thread only; the map view owns it and forwards its
// operations of the same names.
class MapRouteEditor {
public:
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
    // A finger this close (points) grabs a point; the same reach finds the
    // waypoints under a long touch.
    static constexpr double kGrabRadius = 25;
    // A database waypoint this close (metres) stands for a temporary one.
    static constexpr double kDatabaseReach = 200;
    // A route point matches a waypoint of its identifier this close (metres).
    static constexpr double kSamePointReach = 100;
    static constexpr double kBannerHeight = 20;

    MapRouteEditor(GPSView& view, ActiveRoute& route);
    MapRouteEditor(const MapRouteEditor&) = delete;
    MapRouteEditor& operator=(const MapRouteEditor&) = delete;

    // The database waypoint nearest a waypoint, and its distance in metres
    // (the shared databases' by default).
    using DatabaseLookup = std::function<Ref<NSMutableDictionary>(const NSDictionary* waypoint, double& distance)>;
    void setDatabaseLookup(DatabaseLookup lookup) { databaseLookup_ = std::move(lookup); }

    ActiveRoute& route() const noexcept { return route_; }
    // The route points: the active plan's "Legs", nil without a plan.
    NSMutableArray* flightPlan() const;
    // A new untitled plan with these points becomes the active one (none: no plan).
    void setFlightPlan(Ref<NSArray> points);
    // Appends the waypoint to the active plan, made untitled when none is active.
    void addWaypointToFlightPlan(Ref<NSDictionary> waypoint);
    // The active plan is dropped (its file stays).
    void clearFlightPlan();
    // The point at the index becomes the given one.
    void replaceRoutePoint(std::size_t index, Ref<NSDictionary> waypoint);

    // Enters or leaves edit mode: the banner over the map, the navigation
    // info panel hidden meanwhile, the direct-to target taken from a moved
    // end when leaving, the profile's leg and the mode button refreshed.
    void enterEditMode(bool edit);
    UIView* topEditView() const noexcept { return topEditView_.get(); }

    // The route point (edit mode) or direct-to end within kGrabRadius of
    // the overlay-layer point, nearest first, the earliest on a tie; a
    // database route point is replaced in the route by a temporary
    // waypoint at its place, which is answered.
    Ref<NSDictionary> navplanPointForTouch(CGPoint point);
    // The dragged point moves to the overlay-layer point; a direct-to end
    // moves the leg's end with it.
    void dragEditingWaypoint(NSDictionary* waypoint, CGPoint point);
    // The database waypoint nearest the temporary one when within
    // kDatabaseReach, as a clean copy; else nil.
    Ref<NSDictionary> dbWaypointForTemporaryWaypoint(NSDictionary* waypoint) const;
    // A finger held still at the overlay-layer point: the waypoint there
    // (one: its card; several: the bubble), else the new-waypoint sheet.
    void createWaypointLongTouch(CGPoint point);
    // The title of the new-waypoint sheet for a place (edit mode: its
    // coordinates; otherwise also bearing and distance from the aircraft).
    Ref<NSString> newWaypointTitle(double longitude, double latitude) const;
    // The profile under the map gets the route's first leg in edit mode.
    void affectLegToElevationView();
    // The index of the first route point from `start` on with the
    // waypoint's identifier and within kSamePointReach of it; kNotFound.
    std::size_t indexInFlightPlanForWaypoint(NSDictionary* waypoint, std::size_t start) const;

    // Edit mode's answer to a picked waypoint (the card's code, or a
    // waypoint chosen in the search pane): added to the route, removed from
    // it, or handed to the database editor.
    void editWaypointAction(bool fromSearchPane);
    // The new-waypoint sheet's "kAddToRoute": a complete direct-to leg goes
    // into an empty route first, then the offered point.
    void addOfferedWaypoint(Ref<NSDictionary> offered);

private:
    // The direct-to ends go into the route (each as its database waypoint
    // when there is one); the direct-to list is emptied either way.
    void moveDirectToIntoRoute(bool onlyIntoEmptyRoute);
    NSArray* directToPoints() const;

    GPSView& view_;
    ActiveRoute& route_;
    DatabaseLookup databaseLookup_;
    Ref<UIView> topEditView_;
};
