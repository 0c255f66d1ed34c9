#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UITouch.h"

class GPSView;
class MapState;

// Pan, zoom and rotation of the map view by touch: one finger pans, a drag
// along the top strip zooms, two fingers pinch and (when the setting allows
// it) twist, a double tap brings the map back to the aircraft, a tap at the
// top edge zooms by one step, a tap elsewhere and a still finger go to the
// hit test and the long touch. It changes the view's MapState (centre,
// scale, angle, panned, turned) and asks the view to redraw; it converts
// view points into the points of the map's drawn layers. The view owns it
// and forwards its touches. Main thread only.
class MapTouchController {
public:
    static constexpr double kMaxLatitude = 89;
    // Points from the top edge: the zoom strip, and the band where a touch
    // arms no long touch.
    static constexpr double kZoomStrip = 30, kNoLongTouchBand = 35;
    // A travel of more than this (either axis, whole points) is a pan.
    static constexpr int kPanTravel = 10;
    // A twist must pass this (degrees) to turn the map; a step of this or
    // more is taken for a jump of the fingers and ignored.
    static constexpr double kTwistThreshold = 5, kTwistJump = 90;
    static constexpr double kZoomStep = 1.15;
    static constexpr double kLongTouchDelay = 1.25;

    // What a touch hands to the map's other commands, in the points of the
    // drawn layers; each may be empty (the hit test and the route editing
    // install theirs).
    struct Actions {
        // A touch came down: the popup bubble, the edit bar and the phone's
        // waypoint overlay leave the screen.
        std::function<void()> dismissOverlays;
        // A single tap below the top strip.
        std::function<void(CGPoint)> tap;
        // A finger held still for kLongTouchDelay, where it came down.
        std::function<void(CGPoint)> longTouch;
        // In edit mode: the route point under a finger (none: nothing to drag),
        // and where the grabbed one is dragged to.
        std::function<Ref<NSDictionary>(CGPoint)> routePointAt;
        std::function<void(CGPoint)> dragRoutePoint;
    };

    explicit MapTouchController(GPSView& view);
    ~MapTouchController();
    MapTouchController(const MapTouchController&) = delete;
    MapTouchController& operator=(const MapTouchController&) = delete;

    void setActions(Actions actions) { actions_ = std::move(actions); }
    // Where the last finger came down, in the view's points.
    CGPoint originalTouchPoint() const noexcept { return originalTouchPoint_; }

    void touchesBegan(const UITouchSet& touches);
    void touchesMoved(const UITouchSet& touches);
    void touchesEnded(const UITouchSet& touches);
    void touchesCancelled(const UITouchSet& touches);

    // Centres the map on the position (kept within the limits), panned: it
    // no longer follows the aircraft.
    void panToLon(double longitude, double latitude);
    // Latitude within ±kMaxLatitude; the longitude brought back once into
    // -180 … 180.
    void constrainPanPosition();
    // The view point in the points of the drawn layers: turned back with a
    // turned map, the view's centre on the layers' centre.
    CGPoint pointForTouchInOverlayLayer(CGPoint point) const;
    // The view's outline in the drawn layers' points, closed (five corners:
    // top-left, bottom-left, bottom-right, top-right, top-left).
    void updatePathForVisibleRegionInOverlay();
    const std::vector<CGPoint>& visibleRegion() const noexcept { return visibleRegion_; }
    // The same corners as longitude, latitude pairs: ten numbers.
    std::vector<double> viewVisibleArea() const;

    // The route point being dragged in edit mode (none outside a drag).
    NSDictionary* editingWaypoint() const noexcept { return editingWaypoint_.get(); }
    void dropEditingWaypoint() { editingWaypoint_ = nullptr; }
    bool longTouchArmed() const { return longTouch_ && longTouch_->isValid(); }
    double xDisplayOffset() const noexcept { return xDisplayOffset_; }
    double yDisplayOffset() const noexcept { return yDisplayOffset_; }

private:
    MapState& state() const;
    // The fingers on the view (those that came down and are not lifted), in
    // the order they came down.
    std::vector<UITouch*> fingers() const;
    CGPoint location(const UITouch* touch) const;
    void armLongTouch();
    void cancelLongTouch();
    // A new scale from a gesture: not a number is ignored, else clamped.
    void applyGestureScale(double scale);
    void moveOneFinger(UITouch* touch);
    void moveTwoFingers(UITouch* first, UITouch* second);
    void takeOffAircraft();
    void redraw();
    void endZoom(bool inTransaction);

    GPSView& view_;
    Actions actions_;
    std::vector<Ref<UITouch>> down_;
    std::vector<Ref<UITouch>> initialTouches_;
    CGPoint originalTouchPoint_ {0, 0};
    CGPoint originalOverlayPosition_ {0, 0};
    double originalPanLongitude_ = 0, originalPanLatitude_ = 0;
    double originalScale_ = 0;
    double originalTouchDistance_ = 0;
    double originalTouchAngle_ = 0;
    double originalPanAngle_ = 0;
    double xDisplayOffset_ = 0, yDisplayOffset_ = 0;
    // The finger travelled past kPanTravel: its lift is no tap.
    bool travelled_ = false;
    Ref<NSDictionary> editingWaypoint_;
    Ref<NSTimer> longTouch_;
    std::vector<CGPoint> visibleRegion_;
};
