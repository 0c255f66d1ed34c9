#include "app/instruments/InstrumentWaypointSelector.h"

#include <atomic>

namespace {

std::atomic<InstrumentWaypointSelector*> selectorInstalled{nullptr};

}  // namespace

InstrumentWaypointSelector* InstrumentWaypointSelector::installed() noexcept { return selectorInstalled.load(); }

void InstrumentWaypointSelector::install(InstrumentWaypointSelector* selector) noexcept
{
    selectorInstalled.store(selector);
}
