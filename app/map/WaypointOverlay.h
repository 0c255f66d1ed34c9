#pragma once

#include "platform/ui/UIView.h"

// The phone's waypoint card behind its list: a nearly opaque black panel
// inset by 20 points, outlined in light grey.
class WaypointOverlay : public UIView {
public:
    static constexpr double kInset = 20;

    explicit WaypointOverlay(CGRect frame);
    void drawRect(CGRect rect) override;
};
