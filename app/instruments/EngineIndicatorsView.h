#pragma once

#include "app/instruments/CircleAndArcsGauge.h"
#include "app/instruments/CircularInstrumentView.h"
#include "app/instruments/EngineReadings.h"
#include "app/instruments/FuelTanksLayer.h"
#include "app/instruments/GaugeManager.h"

// An engine page: its panel over the fuel-tank strip, both fitted to 320
// points wide, fed from a copy of the sensors manager's engine record on
// every position and course notification. The layers are built the first
// time the page is shown and stay for the life of the page.
class EngineIndicatorsView : public CircularInstrumentView {
public:
    static constexpr double kFittedWidth = 320;

    // A page shows no setup bar.
    InstrumentSetupBar* setupView() override { return nullptr; }
    bool acceptsMapWaypoint() const override { return false; }
    void cleanLayers() override {}
    void updateCourse(NSNotification*) override { updateDisplay(nullptr); }
    void setupLayers() override;
    // Sends the page's readings to its gauges in one transaction without
    // implicit actions; nothing before the layers are set up.
    void updateDisplay(NSNotification* notification) override;

    GaugeManager* manager() const noexcept { return manager_.get(); }
    FuelTanksLayer* fuelTanks() const noexcept { return fuelTanks_.get(); }
    CircleAndArcsGauge* panel() const noexcept { return panel_.get(); }

protected:
    explicit EngineIndicatorsView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

    // The page's panel, made once.
    virtual Ref<CircleAndArcsGauge> createPanel() const = 0;
    // The page's readings of the record, in sending order.
    virtual std::vector<EngineReadings::Reading> readings(const SensorsState::EngineParams& ep) const = 0;

private:
    Ref<GaugeManager> manager_;
    Ref<FuelTanksLayer> fuelTanks_;
    Ref<CircleAndArcsGauge> panel_;
};
