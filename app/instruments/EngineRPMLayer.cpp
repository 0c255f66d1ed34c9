#include "app/instruments/EngineRPMLayer.h"

#include "app/instruments/GaugeManager.h"
#include "app/instruments/GaugeStyle.h"

Ref<EngineRPMLayer> EngineRPMLayer::createLayer()
{
    Ref<EngineRPMLayer> panel(new EngineRPMLayer);
    panel->setupPanel();
    return panel;
}

void EngineRPMLayer::setupGauge()
{
    fuelPressure_ = addArcGauge("fuel-pressure", 0, "PSI", 0, 100, "PSI");
    fuelReturn_ = addArcGauge("fuel-return", 1, "RTN", 0, 20, "RTN");
    batAmp_ = addArcGauge("bat-amp", 2, "AMP", -50, 50, "AMP");
    batVolts_ = addArcGauge("bat-volts", 3, "VOLT", 8, 16, "VOLT");
    addLogoNamed("fuel_pressure.png", false);
    addLogoNamed("battery.png", true);
    rpmLayer_ = RPMLayer::layerWithSize(0.8 * bounds().size.height);
    addCentralGauge(rpmLayer_);
    makeBottomGaugeVithValue(GaugeStyle::kNoValueText, "AUX");
}

void EngineRPMLayer::registerInManager(GaugeManager* manager)
{
    fuelPressure_->registerInGaugeManager(manager, "fuel-pressure");
    fuelReturn_->registerInGaugeManager(manager, "fuel-return");
    batAmp_->registerInGaugeManager(manager, "bat-amp");
    batVolts_->registerInGaugeManager(manager, "bat-volts");
    rpmLayer_->registerInGaugeManager(manager, "rpm");
    registerInGaugeManager(manager, "aux-temp");
}
