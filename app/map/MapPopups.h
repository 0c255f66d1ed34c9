#pragma once

#include <functional>
#include <string>

#include "app/map/MapHitTester.h"
#include "app/map/MapPopupBubble.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class GPSView;

// What a pick on the map opens: one result opens at once (a station's
// weather screen, or the waypoint card over the map on a phone and in a
// popover on a tablet); several are listed in a bubble next to the finger,
// whose chosen row opens half a second later. It keeps the picked result
// until it is acted on or replaced. Main thread only; the map owns it.
class MapPopups : private UIPopupBubbleDelegate {
public:
    static constexpr char kMorsePlayWaypointNotification[] = "MORSE_PLAY_WAYPOINT";
    static constexpr double kPopoverSize = 320;
    static constexpr double kAnchorSize = 20;
    static constexpr double kChosenRowDelay = 0.5;

    explicit MapPopups(GPSView& map);
    ~MapPopups() override;
    MapPopups(const MapPopups&) = delete;
    MapPopups& operator=(const MapPopups&) = delete;

    // The weather screens of stations, by identifier (none: a station opens nothing).
    static void setWeatherScreens(std::function<Ref<UIViewController>(const std::string& stationId)> maker);

    // A tap at `point` (overlay-layer points) whose finger came down at
    // `touchPoint` (the map view's points): the results open.
    void tapHitTest(const MapHitTester::Scene& scene, CGPoint point, CGPoint touchPoint);
    // Several results listed in the bubble beside the finger that came down
    // at `touchPoint` (the map view's points).
    void presentResults(Ref<NSArray> results, CGPoint touchPoint);
    // Opens the weather screen or the waypoint card for a result.
    void presentOverlayForWaypoint(Ref<NSDictionary> waypoint);
    // The shared card's view, the map its owner; null without a card.
    UIView* overlayForWaypoint(NSDictionary* waypoint);
    // The bubble's chosen row.
    void didSelectRowAtIndex(long row) override;
    // Takes down the card (the popover, the phone's view) before an action on the pick.
    void dismissOverlays();

    NSDictionary* closestWaypoint() const noexcept { return closestWaypoint_.get(); }
    void setClosestWaypoint(Ref<NSDictionary> waypoint) { closestWaypoint_ = std::move(waypoint); }
    UIView* overlay() const noexcept { return overlay_.get(); }
    void setOverlay(Ref<UIView> overlay) { overlay_ = std::move(overlay); }
    UIPopoverController* waypointPopOver() const noexcept { return waypointPopOver_.get(); }
    void setWaypointPopOver(Ref<UIPopoverController> popover) { waypointPopOver_ = std::move(popover); }
    MapPopupBubble* waypointsPopOver() const noexcept { return waypointsPopOver_.get(); }
    void setWaypointsPopOver(Ref<MapPopupBubble> bubble) { waypointsPopOver_ = std::move(bubble); }

private:
    void presentWeatherScreen(NSDictionary* station);
    void presentInPopover(Ref<UIViewController> content);
    void postMorse(NSDictionary* waypoint);

    GPSView& map_;
    CGPoint touchPoint_ {0, 0};
    Ref<NSDictionary> closestWaypoint_;
    Ref<UIView> overlay_;
    Ref<UIPopoverController> waypointPopOver_;
    Ref<MapPopupBubble> waypointsPopOver_;
    // Cleared when the popups go, so that a chosen row's late opening finds
    // them gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
