#include "app/instruments/EngineMFLayer.h"

#include "app/instruments/GaugeManager.h"

Ref<EngineMFLayer> EngineMFLayer::createLayer()
{
    Ref<EngineMFLayer> panel(new EngineMFLayer);
    panel->setupPanel();
    return panel;
}

void EngineMFLayer::setupGauge()
{
    oilPressure_ = addArcGauge("oil-pressure", 0, "PSI", 0, 100, "PSI");
    oilTemperature_ = addArcGauge("oil-temperature", 1, "TEMP", 40, 280, "TEMP");
    cylinderHeadTemperature_ = addArcGauge("cht", 2, "CHT", 100, 700, "CHT");
    exhaustGazTemperature_ = addArcGauge("egt", 3, "EGT", 800, 1700, "EGT");
    addLogoNamed("oil.png", false);
    addLogoNamed("temp.png", true);
    manFFLayer_ = ManFFLayer::layerWithSize(0.9 * bounds().size.height);
    addCentralGauge(manFFLayer_);
}

void EngineMFLayer::registerInManager(GaugeManager* manager)
{
    oilPressure_->registerInGaugeManager(manager, "oil-pressure");
    oilTemperature_->registerInGaugeManager(manager, "oil-temperature");
    cylinderHeadTemperature_->registerInGaugeManager(manager, "cht");
    exhaustGazTemperature_->registerInGaugeManager(manager, "egt");
    manFFLayer_->registerInManager(manager);
}
