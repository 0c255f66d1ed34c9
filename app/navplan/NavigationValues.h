// The flight information screen's shared instance and the two values other
// parts keep in it: the distance flown (set by the flight-event detector) and
// the nearest airfield (read by the detector's approach check). Main thread.
#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class NavigationValues : public UIViewController {
public:
    // Made on first use and kept.
    static NavigationValues* sharedController();

    // The nearest airfield's waypoint dictionary; nil when none is known.
    const Ref<NSDictionary>& nearestAirfield() const { return nearestAirfield_; }
    void setNearestAirfield(Ref<NSDictionary> airfield) { nearestAirfield_ = std::move(airfield); }
    // Metres; 0 at start.
    double distanceFlown() const { return distanceFlown_; }
    void setDistanceFlown(double metres) { distanceFlown_ = metres; }

private:
    NavigationValues() = default;

    Ref<NSDictionary> nearestAirfield_;
    double distanceFlown_ = 0;
};
