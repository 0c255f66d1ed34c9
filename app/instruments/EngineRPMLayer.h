#pragma once

#include <string>

#include "app/instruments/CircleAndArcsGauge.h"
#include "app/instruments/RPMLayer.h"

// The panel of the second engine page: fuel pressure and return flow,
// battery current and voltage in the corners, engine speed in the middle and
// the auxiliary temperature at the bottom. Neither the return flow nor the
// auxiliary temperature has a value in the engine record: both read "-".
class EngineRPMLayer : public CircleAndArcsGauge {
public:
    static Ref<EngineRPMLayer> createLayer();

    void setupGauge() override;
    void registerInManager(GaugeManager* manager) override;
    // "aux-temp": no source gives one, so nothing changes.
    void setGaugeValue(float, const std::string&) override {}

    RPMLayer* rpmLayer() const noexcept { return rpmLayer_.get(); }
    ArcGaugeLayer* fuelPressure() const noexcept { return fuelPressure_.get(); }
    ArcGaugeLayer* fuelReturn() const noexcept { return fuelReturn_.get(); }
    ArcGaugeLayer* batAmp() const noexcept { return batAmp_.get(); }
    ArcGaugeLayer* batVolts() const noexcept { return batVolts_.get(); }

private:
    EngineRPMLayer() = default;

    Ref<RPMLayer> rpmLayer_;
    Ref<ArcGaugeLayer> fuelPressure_, fuelReturn_, batAmp_, batVolts_;
};
