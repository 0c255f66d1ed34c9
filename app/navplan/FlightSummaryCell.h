// The table cell of one plan on one line: its title with the first and last
// identifiers, its number of legs, distance and time (or arrival time).
// Dark by default; the plan list uses the light style. Main thread.
#pragma once

#include <string>

#include "app/aerodata/WaypointCell.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UILabel.h"

class FlightSummaryCell : public WaypointCell {
public:
    FlightSummaryCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // "Title (FIRST-LAST)" (the localised "kUntitled" for an empty title; no
    // brackets without records), then the legs, distance and time of the plan.
    void updateWithName(const NSString* title, const NSArray* waypoints, const NSDictionary* navPlan);
    // The time caption becomes "ETA", the value the clock time that many
    // seconds from now, "-:-" unless above 0.
    void updateETA(double seconds);

    void makeLightStyle();

    UILabel* legsLabel() const noexcept { return legsLabel_.get(); }
    UILabel* legsValue() const noexcept { return legsValue_.get(); }
    UILabel* distanceLabel() const noexcept { return distanceLabel_.get(); }
    UILabel* distanceValue() const noexcept { return distanceValue_.get(); }
    UILabel* eteLabel() const noexcept { return eteLabel_.get(); }
    UILabel* eteValue() const noexcept { return eteValue_.get(); }

private:
    void makeCustomControl();

    Ref<UILabel> legsLabel_, legsValue_, distanceLabel_, distanceValue_, eteLabel_, eteValue_;
};
