#pragma once

#include "app/instruments/EngineIndicatorsView.h"

// "Engine Indicators #2": engine speed, fuel pressure and return flow,
// battery current and voltage, and the tanks.
class EngineIndicatorsRPMView : public EngineIndicatorsView {
public:
    static constexpr char kIdentifier[] = "Engine Indicators #2";
    // The page of the run, made on first use with a zero frame.
    static EngineIndicatorsRPMView* sharedEngineIndicatorsView();

    explicit EngineIndicatorsRPMView(CGRect frame, SensorsManager* sensors) : EngineIndicatorsView(frame, sensors) {}

protected:
    Ref<CircleAndArcsGauge> createPanel() const override;
    std::vector<EngineReadings::Reading> readings(const SensorsState::EngineParams& ep) const override;
};
