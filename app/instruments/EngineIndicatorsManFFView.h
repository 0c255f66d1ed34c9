#pragma once

#include "app/instruments/EngineIndicatorsView.h"

// "Engine Indicators #1": manifold pressure and fuel flow, oil pressure and
// temperature, cylinder-head and exhaust-gas temperatures, and the tanks.
class EngineIndicatorsManFFView : public EngineIndicatorsView {
public:
    static constexpr char kIdentifier[] = "Engine Indicators #1";
    // The page of the run, made on first use with a zero frame.
    static EngineIndicatorsManFFView* sharedEngineIndicatorsView();

    explicit EngineIndicatorsManFFView(CGRect frame, SensorsManager* sensors) : EngineIndicatorsView(frame, sensors) {}

protected:
    Ref<CircleAndArcsGauge> createPanel() const override;
    std::vector<EngineReadings::Reading> readings(const SensorsState::EngineParams& ep) const override;
};
