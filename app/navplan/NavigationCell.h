// The table cell of one waypoint of a plan with the figures of the leg that
// ends there (course, distance, running distance, time, clock time,
// heading), in the legs editor (light) and the route being flown (dark). Its
// class operations are the system's texts for a clock time and a duration.
// Main thread.
#pragma once

#include <string>

#include "app/aerodata/WaypointCell.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UILabel.h"

class NavigationCell : public WaypointCell {
public:
    static constexpr char kLightIdentifier[] = "LegCellLight";
    static constexpr char kDarkIdentifier[] = "LegCellDark";

    // "%02i:%02i" of the date's hour and minute in UTC; "-:-" for none.
    static std::string formatETA(const NSDate* date);
    // "%02i:%02i" of whole minutes and remaining seconds; "-:-" for none or
    // fewer than 1 second.
    static std::string formatETE(const NSNumber* seconds);

    // The legs editor's cell (white, dark blue values) and the flown route's
    // (black, white values), with their reuse identifiers.
    static Ref<NavigationCell> lightLegCell();
    static Ref<NavigationCell> darkLegCell();

    NavigationCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // The first waypoint of a route: symbol, name and identifier ("-" when
    // missing), every figure hidden.
    void updateBaseValuesWithWaypoint(const NSDictionary* waypoint, const NSDictionary* previousWaypoint);
    // The leg from the previous record (speed in m/s, wind in whole m/s from
    // whole degrees); without a previous record the figures are hidden. The
    // running distance is left as it is.
    void updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary* previousWaypoint, double speed,
                            int windSpeed, int windFrom);
    // The running time in the clock-time value: "-:-" unless above 0.
    void updateACT(double seconds);
    // The running distance: "-" unless above 0.
    void updateACCDist(double metres);
    // The clock time of the "ETA" date and the time of the "ETE" seconds;
    // "-:-" for both without a dictionary.
    void updateETA(const NSDictionary* values);
    void hideETA();
    // A row of the flown route from its computed values ("SYMBOL", "NAME",
    // "IDENT", "BRG", "CRS", "HDG", "ETE", "ACCDIST", "DIST").
    void updateWithCachedValues(const NSDictionary* values);
    // Names of rows before the current one blue, the current one magenta,
    // later ones white.
    void setLegIndex(long row, long selectedLegIndex);

    void makeLightStyle();
    void makeDarkStyle();

    UILabel* ident() const noexcept { return ident_.get(); }
    UILabel* trueCourseLabel() const noexcept { return trueCourseLabel_.get(); }
    UILabel* trueCourseValue() const noexcept { return trueCourseValue_.get(); }
    UILabel* distanceLabel() const noexcept { return distanceLabel_.get(); }
    UILabel* distanceValue() const noexcept { return distanceValue_.get(); }
    UILabel* accDistanceLabel() const noexcept { return accDistanceLabel_.get(); }
    UILabel* accDistanceValue() const noexcept { return accDistanceValue_.get(); }
    UILabel* eteLabel() const noexcept { return eteLabel_.get(); }
    UILabel* eteValue() const noexcept { return eteValue_.get(); }
    UILabel* etaLabel() const noexcept { return etaLabel_.get(); }
    UILabel* etaValue() const noexcept { return etaValue_.get(); }
    UILabel* chLabel() const noexcept { return chLabel_.get(); }
    UILabel* chValue() const noexcept { return chValue_.get(); }

private:
    void makeCustomControl();
    void showNames(const NSDictionary* waypoint);
    void setFiguresHidden(bool hidden);

    Ref<UILabel> ident_, trueCourseLabel_, trueCourseValue_, distanceLabel_, distanceValue_, accDistanceLabel_,
        accDistanceValue_, eteLabel_, eteValue_, etaLabel_, etaValue_, chLabel_, chValue_;
};
