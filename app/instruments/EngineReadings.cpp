#include "app/instruments/EngineReadings.h"

#include <cmath>

namespace {

float valueOf(const SensorsState::EngineParams& ep, double value)
{
    return ep.isValid ? static_cast<float>(value) : NAN;
}

} // namespace

// Tank 1 of the record is the right tank, tank 2 the left one.
std::vector<EngineReadings::Reading> EngineReadings::manifoldPage(const SensorsState::EngineParams& ep)
{
    return {
        {"right-tank", valueOf(ep, ep.fuelTank1)},
        {"left-tank", valueOf(ep, ep.fuelTank2)},
        {"manifold", valueOf(ep, ep.manifoldPressure)},
        {"fuel-flow", valueOf(ep, ep.fuelFlow)},
        {"oil-pressure", valueOf(ep, ep.oilPressure)},
        {"oil-temperature", valueOf(ep, ep.oilTemp)},
        {"cht", valueOf(ep, ep.CHT)},
        {"egt", valueOf(ep, ep.EGT)},
    };
}

std::vector<EngineReadings::Reading> EngineReadings::rpmPage(const SensorsState::EngineParams& ep)
{
    return {
        {"right-tank", valueOf(ep, ep.fuelTank1)},
        {"left-tank", valueOf(ep, ep.fuelTank2)},
        {"fuel-pressure", valueOf(ep, ep.fuelPressure)},
        // The record has no return flow.
        {"fuel-return", NAN},
        {"bat-amp", valueOf(ep, ep.batteryAmps)},
        {"bat-volts", valueOf(ep, ep.batteryVolts)},
        {"rpm", valueOf(ep, ep.engineRpm)},
    };
}
