// MapCrosshair: the map's crosshair mode. While it is on, the map draws a
// cross through its centre and a read-out over its parent shows the
// coordinates of that centre; the pilot may make that place the direct-to
// target. Main thread only.
#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"

class GPSView;
class UILabel;
class UIView;

class MapCrosshair {
public:
    explicit MapCrosshair(GPSView& map);
    ~MapCrosshair();
    MapCrosshair(const MapCrosshair&) = delete;
    MapCrosshair& operator=(const MapCrosshair&) = delete;

    bool isOn() const noexcept { return on_; }
    // On: the read-out (0, 0, 320 × 45) over the map's parent, filled; the map draws the cross.
    void enable();
    void disable();
    // The read-out shows the map centre, as the sensors format coordinates.
    void updateCoordinates();
    // A temporary waypoint at the centre becomes the target, the old one
    // cleared without asking; the mode ends.
    void setArbitraryWaypoint();
    // The cross, in blue, through the middle of a view of that size, 5
    // points short of its edges (y down).
    static void drawGuides(CGContextRef context, CGSize size);

    UIView* coordinatesView() const noexcept { return coordinatesView_.get(); }
    UILabel* longitudeLabel() const noexcept { return longitudeLabel_.get(); }
    UILabel* latitudeLabel() const noexcept { return latitudeLabel_.get(); }

private:
    GPSView& map_;
    bool on_ = false;
    Ref<UIView> coordinatesView_;
    Ref<UILabel> longitudeLabel_, latitudeLabel_;
};
