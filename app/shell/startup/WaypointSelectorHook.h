// WaypointSelectorHook: the instruments' way to the waypoint selector: an
// instrument view that asks for a waypoint becomes the shared selector's
// owner and the selector comes up.
#pragma once

#include "app/instruments/InstrumentWaypointSelector.h"

class WaypointSelectorHook : public InstrumentWaypointSelector {
public:
    // Installed once, for the life of the process.
    static void install();

    void setOwner(AbstractInstrumentView* owner) override;
    void presentPOISelectorPane() override;
};
