/*
 * Turns finger events into changes of the map's centre, scale and angle. A touch down records
 * where the fingers, the map and its drawn layers stood; each move computes new values from that
 * record instead of from the previous move, so rounding does not build up. The shared list of held
 * fingers decides between the one-finger and the two-finger path, and a remembered pair marks a
 * gesture that began as a pinch. The last lift resets the gesture's state, decides whether it was
 * a tap, and has the displaced layers laid out again. A cancel also clears the gesture but keeps
 * the centre, scale and angle reached.
 */
#include "app/map/MapTouchController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/map/GPSView.h"
#include "app/map/MapState.h"
#include "app/sensors/SensorsGeodesy.h"
#include "platform/ui/CATransaction.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180;
// The scale counts points per minute of latitude, so points / scale / 60 gives degrees: 80 points
// at scale 17.4 are about 0.077 degrees.
constexpr double kMinutesPerDegree = 60;
// A drag of this many points to the right along the top strip doubles the scale.
constexpr double kStripDoubling = 240;
// The two tap zones at the top edge, their left sides from the right edge.
constexpr double kZoomOutZone = 230, kZoomInZone = 30, kZoneSize = 30;

double planarAngle(CGPoint from, CGPoint to)
{
    return SensorsGeodesy::calcGeometricAngleFrom({static_cast<float>(from.x), static_cast<float>(from.y)},
                                                  {static_cast<float>(to.x), static_cast<float>(to.y)});
}

// Each axis is tested by itself and cut to whole points first: with a limit of 10, a travel of
// 10.9 does not pass and 11 does, and neither does 10 on both axes, though the diagonal is longer.
bool travelledPast(double x, double y, int limit)
{
    return std::abs(static_cast<int>(x)) > limit || std::abs(static_cast<int>(y)) > limit;
}

// Compares identity, not position: a touch object stays the same while its finger moves.
template <class Touches>
bool holds(const Touches& touches, const UITouch* touch)
{
    return std::any_of(touches.begin(), touches.end(), [touch](const auto& t) { return t.get() == touch; });
}

}  // namespace

MapTouchController::MapTouchController(GPSView& view) : view_(view) {}

// The timer's function captures this object, so it must not fire after the controller is gone.
MapTouchController::~MapTouchController() { cancelLongTouch(); }

MapState& MapTouchController::state() const { return *view_.state(); }

// The pointers are borrowed from down_ and last only as long as the references there.
std::vector<UITouch*> MapTouchController::fingers() const
{
    std::vector<UITouch*> all;
    for (const Ref<UITouch>& touch : down_)
        all.push_back(touch.get());
    return all;
}

CGPoint MapTouchController::location(const UITouch* touch) const { return touch->locationInView(&view_); }

void MapTouchController::armLongTouch()
{
    // At most one timer is pending. Its function reads originalTouchPoint_ when it fires, and
    // converts it with the map angle of that moment.
    cancelLongTouch();
    longTouch_ = NSTimer::scheduledTimerWithTimeInterval(kLongTouchDelay, false, [this](NSTimer*) {
        if (actions_.longTouch)
            actions_.longTouch(pointForTouchInOverlayLayer(originalTouchPoint_));
    });
}

void MapTouchController::cancelLongTouch()
{
    // Dropping the reference alone would not stop it, as a run loop keeps its scheduled timers
    // alive.
    if (longTouch_)
        longTouch_->invalidate();
    longTouch_ = nullptr;
}

// ---- touch down

void MapTouchController::touchesBegan(const UITouchSet& touches)
{
    if (actions_.dismissOverlays)
        actions_.dismissOverlays();
    // A touch already held is not added twice, and the order of arrival is kept: the first two
    // entries are the pair that pinches.
    for (const Ref<UITouch>& touch : touches)
        if (!holds(down_, touch.get()))
            down_.push_back(touch);
    const std::vector<UITouch*> all = fingers();
    // A third finger leaves the recorded start as it is, and touchesMoved ignores moves while more
    // than two are held.
    if (all.size() > 2)
        return;
    // The replay bar leaves the screen; its button stays to bring it back.
    if (UIView* bar = view_.replayToolbar())
        bar->removeFromSuperview();
    if (all.size() == 2) {
        // The pair stays fixed until the last lift or a cancel. If one of the two is replaced by a
        // new finger, the old pair remains here and moveTwoFingers refuses the new combination.
        if (initialTouches_.empty())
            initialTouches_ = {Ref<UITouch>(all[0]), Ref<UITouch>(all[1])};
        const CGPoint p0 = location(all[0]), p1 = location(all[1]);
        originalTouchAngle_ = planarAngle(p0, p1);
        originalTouchPoint_ = p0;
        originalPanAngle_ = state().angle();
        view_.setZooming(true);
        originalScale_ = state().scale();
        originalTouchDistance_ = std::hypot(p1.x - p0.x, p1.y - p0.y);
        return;
    }
    if (all.empty())
        return;
    const CGPoint p = location(all[0]);
    originalTouchPoint_ = p;
    originalOverlayPosition_ = view_.overlayLayer()->position();
    // While the map follows the aircraft, a pan has to start from the last valid fix; the stored
    // centre counts once the map is panned.
    originalPanLongitude_ = state().panned() ? state().centreLongitude() : state().latestValidLongitude();
    originalPanLatitude_ = state().panned() ? state().centreLatitude() : state().latestValidLatitude();
    // The tap zones at the top edge step from the scale the touch began with.
    originalScale_ = state().scale();
    travelled_ = false;
    const bool editing = view_.editMode();
    if (p.y < kNoLongTouchBand) {
        originalTouchDistance_ = p.x;
        view_.setZooming(true);
        if (!editing)
            return;
    } else if (!editing) {
        // A map turned with the track under the aircraft offers no new waypoint.
        if (!(state().trackUp() && !state().panned()))
            armLongTouch();
        return;
    }
    // Null when no point lies there or no command is installed. A grabbed point is dragged by
    // moveOneFinger instead of the map, so no long touch is armed for it.
    editingWaypoint_ = actions_.routePointAt ? actions_.routePointAt(pointForTouchInOverlayLayer(p)) : nullptr;
    if (editingWaypoint_) {
        view_.setWaypoint(editingWaypoint_);
        view_.setZooming(true);
    } else {
        armLongTouch();
    }
}

// ---- fingers move

void MapTouchController::touchesMoved(const UITouchSet&)
{
    const std::vector<UITouch*> all = fingers();
    if (all.size() > 2 || all.empty())
        return;
    view_.setManualMode(true);
    // A pan never turns into a pinch.
    const bool oneFinger = all.size() == 1 || travelledPast(xDisplayOffset_, yDisplayOffset_, kPanTravel);
    // When a second finger joins a pan, the offsets keep their last values and the one-finger path
    // is still taken. The filled initialTouches_ stops it there, so the map holds still until the
    // fingers are lifted.
    if (oneFinger)
        moveOneFinger(all[0]);
    else
        moveTwoFingers(all[0], all[1]);
}

void MapTouchController::applyGestureScale(double scale)
{
    // Two fingers that start and stay on one point give 0 / 0. A NaN fails each comparison, so it
    // has to be dropped before the clamp.
    if (std::isnan(scale))
        return;
    scale = MapState::clampedScale(scale);
    state().setScale(scale);
    // Taken after the clamp, so the factor matches the scale really stored: 17.4 to 34.8 gives 2.
    view_.setCurrentScaleFactor(static_cast<float>(scale / originalScale_));
}

void MapTouchController::redraw()
{
    // Core Animation would otherwise animate the layer changes, and the drawing would lag behind
    // the fingers.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    view_.updateDisplay(nullptr);
    view_.mySetNeedsDisplay();
    CATransaction::commit();
}

void MapTouchController::moveOneFinger(UITouch* touch)
{
    // The one finger left of a two-finger gesture does nothing until all are lifted.
    if (!initialTouches_.empty())
        return;
    const CGPoint p = location(touch);
    // Start minus present: positive when the finger went left or up.
    xDisplayOffset_ = originalTouchPoint_.x - p.x;
    yDisplayOffset_ = originalTouchPoint_.y - p.y;
    // The test is on where the finger came down, so a drag begun in the strip goes on zooming
    // after it leaves the strip.
    if (originalTouchPoint_.y < kZoomStrip) {
        view_.setZooming(true);
        // 240 points to the right give an offset of -240 and twice the scale; 120 to the left give
        // half.
        applyGestureScale(originalScale_ * (1 - xDisplayOffset_ / kStripDoubling));
        cancelLongTouch();
        redraw();
        return;
    }
    if (travelledPast(xDisplayOffset_, yDisplayOffset_, kPanTravel)) {
        cancelLongTouch();
        travelled_ = true;
    }
    if (view_.editMode() && editingWaypoint_) {
        if (actions_.dragRoutePoint)
            actions_.dragRoutePoint(pointForTouchInOverlayLayer(p));
        return;
    }
    if (!state().panned()) {
        // The first move only takes the map off the aircraft.
        state().setPanned(true);
        // The travel of this move is not lost, since the next one is again measured from the
        // touch's start.
        view_.refreshMapModeButton();
        return;
    }
    // The layers are about to be shifted, and endZoom lays them out again only while this flag is
    // set.
    view_.setZooming(true);
    const double scale = state().scale();
    // A finger moving up lowers the latitude. A minute of longitude shrinks with the cosine of the
    // latitude, hence the division below; the limit of 89 degrees keeps a panned centre's cosine
    // off zero.
    double latitude = originalPanLatitude_ - yDisplayOffset_ / scale / kMinutesPerDegree;
    double longitude = originalPanLongitude_ +
                       xDisplayOffset_ / scale / (std::cos(state().centreLatitude() * kRadiansPerDegree) * kMinutesPerDegree);
    if (state().trackUp()) {
        // The finger moves over the turned map: its displacement turns with it.
        const double bearing =
            SensorsGeodesy::calcAngleFromLatitude(originalPanLatitude_, originalPanLongitude_, latitude, longitude);
        // Note the argument order: the bearing call takes latitude first, the distance call
        // longitude first.
        const double distance =
            SensorsGeodesy::calcDistanceInMetersFromLon(originalPanLongitude_, originalPanLatitude_, longitude, latitude);
        // Bearing and sum are cut to whole degrees: a bearing of 85.2 on a map at 90 gives 175.
        // The call below then overwrites longitude and latitude with the point at that bearing and
        // distance.
        const int turned = static_cast<int>(static_cast<int>(bearing) + state().angle()) % 360;
        SensorsGeodesy::longitude(longitude, latitude, distance, turned, originalPanLongitude_, originalPanLatitude_);
    }
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const CGPoint followed =
        CGPointMake(originalOverlayPosition_.x - xDisplayOffset_, originalOverlayPosition_.y - yDisplayOffset_);
    view_.overlayLayer()->setPosition(followed);
    view_.navplanLayer()->setPosition(followed);
    // The centre is stored first because constrainPanPosition corrects the stored value in place.
    state().setCentre(longitude, latitude);
    constrainPanPosition();
    // In crosshair mode the read-out follows the centre.
    if (view_.crosshair().isOn())
        view_.crosshair().updateCoordinates();
    view_.updateDisplay(nullptr);
    view_.mySetNeedsDisplay();
    CATransaction::commit();
}

void MapTouchController::takeOffAircraft()
{
    // Starts the panned map at the aircraft and not at the centre of an earlier pan. The angle is
    // left alone; turning begins with the next move.
    originalPanLongitude_ = state().latestValidLongitude();
    originalPanLatitude_ = state().latestValidLatitude();
    state().setCentre(originalPanLongitude_, originalPanLatitude_);
    constrainPanPosition();
    state().setPanned(true);
    state().setTrackUp(true);
    view_.refreshMapModeButton();
}

void MapTouchController::moveTwoFingers(UITouch* first, UITouch* second)
{
    const CGPoint p0 = location(first), p1 = location(second);
    const double angle = planarAngle(p0, p1);
    // The map's starting angle plus the fingers' turn. Fingers from 90 to 110 on a map at 350 give
    // 730, so 10; the added 360 keeps a small negative sum from staying negative.
    const double mapAngle = std::fmod(angle + originalPanAngle_ - originalTouchAngle_ + 360, 360);
    if (!holds(initialTouches_, first) || !holds(initialTouches_, second))
        return;
    cancelLongTouch();
    view_.setZooming(true);
    if (view_.allowManualRotate()) {
        const bool twisted = std::fabs(angle - originalTouchAngle_) > kTwistThreshold;
        if (twisted && !state().panned()) {
            takeOffAircraft();
            return;
        }
        if (twisted)
            state().setTrackUp(true);
        if (state().panned()) {
            // The shorter way round: from 10 to 350 is 340, so 20.
            double step = std::fabs(std::fmod(mapAngle - state().angle(), 360));
            if (step > 180)
                step = 360 - step;
            // A larger step is the fingers' order swapping, not a twist.
            if (step < kTwistJump)
                state().setAngle(mapAngle);
        }
    }
    // Fingers spread from 100 to 200 points double the starting scale.
    applyGestureScale(std::hypot(p1.x - p0.x, p1.y - p0.y) / originalTouchDistance_ * originalScale_);
    redraw();
}

// ---- fingers lifted

void MapTouchController::endZoom(bool inTransaction)
{
    // Strip drags, pinches and pans set the flag; without it no layer needs putting back.
    if (!view_.zooming())
        return;
    view_.setZooming(false);
    view_.setCurrentScaleFactor(1);
    if (inTransaction)
        CATransaction::begin();
    view_.positionLayers();
    view_.updateDisplay(nullptr);
    if (inTransaction)
        CATransaction::commit();
}

void MapTouchController::touchesEnded(const UITouchSet& touches)
{
    // Decided before the lifted fingers are erased. Unless this is true, the gesture goes on with
    // the fingers that remain.
    const bool last = std::all_of(down_.begin(), down_.end(), [&](const Ref<UITouch>& t) { return holds(touches, t.get()); });
    std::erase_if(down_, [&](const Ref<UITouch>& t) { return holds(touches, t.get()); });
    if (!last)
        return;
    // Offsets left from a pan would make touchesMoved take the next pinch for a pan.
    xDisplayOffset_ = yDisplayOffset_ = 0;
    initialTouches_.clear();
    // Has to precede the tap action below, which may pick a new waypoint.
    view_.setClosestWaypoint(nullptr);
    cancelLongTouch();
    view_.setManualMode(false);
    if (touches.size() == 1) {
        // A drag along the top strip ends as a single tap.
        const long taps = originalTouchPoint_.y < kZoomStrip ? 1 : touches[0]->tapCount();
        if (taps == 2) {
            state().setPanned(false);
            view_.refreshMapModeButton();
        } else if (taps == 1) {
            const CGPoint q = location(touches[0].get());
            if (q.y < kZoomStrip) {
                const double width = view_.bounds().size.width;
                // Each zone takes in its left side and leaves out its right: in a view 768 wide,
                // zoom out covers 538 to 568 and zoom in 738 to 768.
                const auto inZone = [&](double fromRight) {
                    return q.y >= 0 && q.x >= width - fromRight && q.x < width - fromRight + kZoneSize;
                };
                // Outside both zones this stays equal to originalScale_ and nothing is stored, so
                // the scale reached by a strip drag is kept. Lifting inside a zone replaces it by
                // one step from the starting scale, 17.4 to 20.01 for instance.
                double scale = originalScale_;
                if (inZone(kZoomOutZone))
                    scale = originalScale_ / kZoomStep;
                else if (inZone(kZoomInZone))
                    scale = originalScale_ * kZoomStep;
                if (scale != originalScale_ && std::isfinite(scale)) {
                    scale = MapState::clampedScale(scale);
                    state().setScale(scale);
                    originalScale_ = scale;
                }
                endZoom(false);
                return;
            }
            // A finger that panned is no tap.
            if (!travelled_ && actions_.tap)
                actions_.tap(pointForTouchInOverlayLayer(q));
        }
    }
    endZoom(true);
}

void MapTouchController::touchesCancelled(const UITouchSet& touches)
{
    // Counted before the erase: with more than two fingers down, the cancel leaves the rest of the
    // gesture's state alone.
    const std::size_t onView = down_.size();
    std::erase_if(down_, [&](const Ref<UITouch>& t) { return holds(touches, t.get()); });
    view_.setManualMode(false);
    if (onView > 2)
        return;
    cancelLongTouch();
    initialTouches_.clear();
    xDisplayOffset_ = yDisplayOffset_ = 0;
    editingWaypoint_ = nullptr;
    if (view_.zooming()) {
        view_.setZooming(false);
        view_.setCurrentScaleFactor(1);
        view_.updateDisplay(nullptr);
    }
}

// ---- centre and conversions

void MapTouchController::panToLon(double longitude, double latitude)
{
    state().setCentre(longitude, latitude);
    constrainPanPosition();
    state().setPanned(true);
    view_.refreshMapModeButton();
    view_.updateDisplay(nullptr);
    view_.mySetNeedsDisplay();
}

void MapTouchController::constrainPanPosition()
{
    double longitude = state().centreLongitude(), latitude = state().centreLatitude();
    latitude = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
    // 190 becomes -170, while exactly 180 or -180 stays.
    if (longitude > 180)
        longitude -= 360;
    if (longitude < -180)
        longitude += 360;
    state().setCentre(longitude, latitude);
}

CGPoint MapTouchController::pointForTouchInOverlayLayer(CGPoint point) const
{
    const CGRect b = view_.bounds();
    const double cx = b.size.width / 2, cy = b.size.height / 2;
    double x = point.x, y = point.y;
    // Turns the point about the view's centre, then moves that centre onto the layers' centre. In
    // a 768 by 1024 view with layers 1280 square and the map at 90, (484, 512) turns to (384, 612)
    // and ends at (640, 740).
    if (state().trackUp()) {
        const double theta = state().angle() * kRadiansPerDegree;
        const double dx = x - cx, dy = y - cy;
        x = cx + dx * std::cos(theta) - dy * std::sin(theta);
        y = cy + dx * std::sin(theta) + dy * std::cos(theta);
    }
    const CGRect layer = view_.terrainLayer()->bounds();
    return CGPointMake(x - cx + layer.size.width / 2, y - cy + layer.size.height / 2);
}

void MapTouchController::updatePathForVisibleRegionInOverlay()
{
    const CGRect b = view_.bounds();
    const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    // The outline is a snapshot: after a pan or turn it is stale until this runs again, and the
    // reference given out by visibleRegion() sees the refilled contents.
    visibleRegion_.clear();
    for (const CGPoint corner : {CGPointMake(x, y), CGPointMake(x, y + h), CGPointMake(x + w, y + h),
                                 CGPointMake(x + w, y), CGPointMake(x, y)})
        visibleRegion_.push_back(pointForTouchInOverlayLayer(corner));
}

std::vector<double> MapTouchController::viewVisibleArea() const
{
    const CGRect b = view_.bounds();
    const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
    std::vector<double> ring;
    for (const CGPoint corner : {CGPointMake(x, y), CGPointMake(x, y + h), CGPointMake(x + w, y + h),
                                 CGPointMake(x + w, y), CGPointMake(x, y)}) {
        double longitude = 0, latitude = 0;
        // The view's conversion takes points of the drawn layers, so each corner is turned first.
        view_.lonLatForPoint(longitude, latitude, pointForTouchInOverlayLayer(corner));
        ring.push_back(longitude);
        ring.push_back(latitude);
    }
    return ring;
}
