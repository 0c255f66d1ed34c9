// The flight information screen's shared instance and the two values other
// parts keep in it: the distance flown (set by the flight-event detector) and
// the nearest airfield (read by the detector's approach check), refreshed
// every 60 s while the screen is shown and when a next waypoint is set.
// Main thread.
#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class AirportsDatabase;
class SensorsManager;

class NavigationValues : public UIViewController {
public:
    // Seconds between two looks for the nearest airfield while shown.
    static constexpr double kNearestAirfieldInterval = 60;

    // Made on first use and kept.
    static NavigationValues* sharedController();

    // Both borrowed; a null one is the process's own, asked only when the
    // nearest airfield is looked for (so that making the screen starts no
    // sensors hub).
    NavigationValues(SensorsManager* sensors, AirportsDatabase* airports);
    ~NavigationValues() override;

    // The nearest airfield's waypoint dictionary; nil when none is known.
    const Ref<NSDictionary>& nearestAirfield() const { return nearestAirfield_; }
    void setNearestAirfield(Ref<NSDictionary> airfield) { nearestAirfield_ = std::move(airfield); }
    // Metres; 0 at start.
    double distanceFlown() const { return distanceFlown_; }
    void setDistanceFlown(double metres) { distanceFlown_ = metres; }
    const Ref<NSDictionary>& nextWaypoint() const { return nextWaypoint_; }
    // Keeps the target waypoint (nil: none) and looks for the nearest airfield.
    void setNextWaypoint(Ref<NSDictionary> waypoint);

    // The nearest aerodrome at the current position while the sensors have a
    // valid fix; none otherwise.
    void checkNearestAirField();

    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

private:
    void stopRefresh();

    SensorsManager* sensors_;
    AirportsDatabase* airports_;
    Ref<NSTimer> refreshTimer_;
    Ref<NSDictionary> nextWaypoint_;
    Ref<NSDictionary> nearestAirfield_;
    double distanceFlown_ = 0;
};
