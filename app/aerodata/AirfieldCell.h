// AirfieldCell: the waypoint cell of an aerodrome in the user waypoints list,
// whose type line reads the main runway: the first runway's designator, size
// and surface.
#pragma once

#include "app/aerodata/WaypointCell.h"

class AirfieldCell : public WaypointCell {
public:
    AirfieldCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // The waypoint cell's update, then the first of the record's
    // "waypoint_runways" ("kNA" without one).
    void updateWithWaypoint(const NSDictionary* waypoint, const NSDictionary* typeNames) override;

private:
    void makeCustomControl();
};
