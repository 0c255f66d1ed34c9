#pragma once

#include <vector>

#include "app/sensors/SensorsState.h"

// What each engine page sends to its gauges from one copy of the engine
// record: the gauge key and the value, in sending order. A value the record
// does not hold, or every value while no source fills the record, is NaN
// ("no data").
class EngineReadings {
public:
    struct Reading {
        const char* key;
        float value;
    };

    // Manifold pressure and fuel flow, oil, cylinder-head and exhaust-gas temperatures.
    static std::vector<Reading> manifoldPage(const SensorsState::EngineParams& ep);
    // Engine speed, fuel pressure and return flow, battery current and voltage.
    static std::vector<Reading> rpmPage(const SensorsState::EngineParams& ep);
};
