#pragma once

#include "app/instruments/CircleAndArcsGauge.h"
#include "app/instruments/ManFFLayer.h"

// The panel of the first engine page: oil pressure and temperature,
// cylinder-head and exhaust-gas temperatures in the corners, manifold
// pressure and fuel flow in the middle.
class EngineMFLayer : public CircleAndArcsGauge {
public:
    static Ref<EngineMFLayer> createLayer();

    void setupGauge() override;
    void registerInManager(GaugeManager* manager) override;

    ManFFLayer* manFFLayer() const noexcept { return manFFLayer_.get(); }
    ArcGaugeLayer* oilPressure() const noexcept { return oilPressure_.get(); }
    ArcGaugeLayer* oilTemperature() const noexcept { return oilTemperature_.get(); }
    ArcGaugeLayer* cylinderHeadTemperature() const noexcept { return cylinderHeadTemperature_.get(); }
    ArcGaugeLayer* exhaustGazTemperature() const noexcept { return exhaustGazTemperature_.get(); }

private:
    EngineMFLayer() = default;

    Ref<ManFFLayer> manFFLayer_;
    Ref<ArcGaugeLayer> oilPressure_, oilTemperature_, cylinderHeadTemperature_, exhaustGazTemperature_;
};
