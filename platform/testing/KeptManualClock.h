// A manual clock for one test that is never destroyed (header only). A thread
// that lives as long as the process (the shared sensor hub's) reads the clock
// that is current whenever it waits, and may still be inside a call on it
// after the test has put the system clock back; a clock that goes with the
// test's fixture would be freed under it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/ManualClock.h"

// A new manual clock made with these arguments, kept until the process ends.
template <class... Arguments>
ManualClock& keptManualClock(Arguments&&... arguments)
{
    // Reachable to the end, so the leak checker counts none of them lost.
    static auto* const kept = new std::vector<std::unique_ptr<ManualClock>>;
    kept->push_back(std::make_unique<ManualClock>(std::forward<Arguments>(arguments)...));
    return *kept->back();
}
