#pragma once

class AbstractInstrumentView;

// The waypoint selector as the instruments see it: the selector's screen
// installs itself here; it shows its pane and hands the chosen waypoint back
// to its owner through setWaypoint.
class InstrumentWaypointSelector {
public:
    virtual ~InstrumentWaypointSelector() = default;
    virtual void setOwner(AbstractInstrumentView* owner) = 0;
    virtual void presentPOISelectorPane() = 0;

    // Null until the selector installs one.
    static InstrumentWaypointSelector* installed() noexcept;
    static void install(InstrumentWaypointSelector* selector) noexcept;
};
