// The legs editor of a navigation plan: how a waypoint enters the plan, how
// the plan is saved, and the leg computation every plan screen shows (one
// leg's distance, course, heading and time with the wind triangle; a route's
// legs, distance, time and fuel; the editor's running totals). The class
// operations keep no state. Main thread.
#pragma once

#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

class NavPlanEditor : public UIViewController {
public:
    // One leg's figures: whole seconds (-1 when there is no finite time),
    // whole metres, whole degrees.
    struct LegFigures {
        int time = -1;
        int distance = 0;
        int course = 0;
        int heading = 0;
    };

    // The leg from the previous waypoint to the waypoint. Speeds in m/s, the
    // wind as whole m/s from whole degrees true; with the magnetic flag the
    // course and heading are magnetic (declination at the leg's start).
    static void calcEte(int* time, int* distance, int* track, int* heading, const NSDictionary* waypoint,
                        const NSDictionary* previousWaypoint, double speed, int windSpeed, int windFrom,
                        bool isMagnetic);
    // The same from a distance and a true course already known; `declination`
    // (degrees east, single precision as the model gives it) is applied only
    // with the magnetic flag, and one that is not a number counts as 0.
    static LegFigures legFigures(double distance, float trueCourse, double speed, int windSpeed, int windFrom,
                                 bool isMagnetic, float declination);

    // "%i" of the number of legs (records minus one, 0 for none).
    static std::string legsValueForLegs(const NSArray* legs);
    // The route's length: the unrounded sum of its legs.
    static double distanceInMetersForLegs(const NSArray* legs);
    // That length in the user's distance unit.
    static std::string distanceForLegs(const NSArray* legs);
    // The route's time at the default aircraft's cruise speed with the plan's
    // wind, in whole seconds; -1 for fewer than two records, no usable speed
    // or a leg without a finite time.
    static int eteSecondsForLegs(const NSArray* legs, const NSDictionary* navPlan);
    // "-:--" for a negative time, else minutes and seconds ("%i:%02i").
    static std::string formatETEForSeconds(int seconds);
    static std::string eteValueForLegs(const NSArray* legs, const NSDictionary* navPlan);
    // The default aircraft's fuel for the route's time, or the localised "kNA".
    static std::string fuelFlowValueForLegs(const NSArray* legs, const NSDictionary* navPlan);

    // Running totals to the end of leg i of the editor's plan: the time at the
    // plan's whole-number "cruise_speed" (0 without one of at least 1 m/s, -1
    // when a leg on the way has no finite time) and the distance in whole
    // metres per leg.
    double accumulatedTimeForLegAtIndex(long index) const;
    double accumulatedDistanceForLegAtIndex(long index) const;

    // The plan this editor works on, shared by reference with the other
    // screens, and the name it is saved under. The editor keeps them itself;
    // the route screen keeps them in the active route.
    virtual void setNavigationPlan(Ref<NSMutableDictionary> plan) { navigationPlan_ = std::move(plan); }
    virtual const Ref<NSMutableDictionary>& navigationPlan() const { return navigationPlan_; }
    virtual const Ref<NSString>& saveName() const { return saveName_; }

    // Appends a mutable copy of the record, without its symbol, to "Legs".
    void setWaypoint(const NSDictionary* waypoint);
    // The plan's file path; a plan without "saveName" is given a fresh one
    // (kept in the plan and here).
    Ref<NSString> savePath();
    // Removes every record's symbol, writes the plan atomically and has the
    // shared plan list reread the folder. False when the file could not be
    // written (the earlier file stays as it was).
    [[nodiscard]] bool save();

protected:
    virtual void setSaveName(Ref<NSString> name) { saveName_ = std::move(name); }

private:
    Ref<NSMutableDictionary> navigationPlan_;
    Ref<NSString> saveName_;
};
