#include "app/instruments/EngineIndicatorsView.h"

#include "platform/ui/CATransaction.h"

void EngineIndicatorsView::setupLayers()
{
    const CGSize size = bounds().size;
    if (!fuelTanks_) {
        fuelTanks_ = FuelTanksLayer::createLayer();
        fuelTanks_->setPosition(CGPointMake(0.5 * size.width, 0.85 * size.height));
        fuelTanks_->fitToWidth(kFittedWidth);
        layer()->addSublayer(fuelTanks_);
        manager_ = makeRef<GaugeManager>();
        fuelTanks_->registerInManager(manager_.get());
    }
    if (!layerSetupDone_) {
        panel_ = createPanel();
        panel_->setPosition(CGPointMake(0.5 * size.width, 0.4 * size.height));
        panel_->fitToWidth(kFittedWidth);
        layer()->addSublayer(panel_);
        panel_->registerInManager(manager_.get());
        layerSetupDone_ = true;
    }
    updateCourse(nullptr);
}

void EngineIndicatorsView::updateDisplay(NSNotification*)
{
    if (!layerSetupDone_)
        return;
    // A whole copy taken under the manager's lock: the sensors thread may be
    // writing a new record meanwhile.
    const SensorsState::EngineParams ep = sensors()->state().ep;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (const EngineReadings::Reading& reading : readings(ep))
        manager_->setGaugeValue(reading.value, reading.key);
    CATransaction::commit();
    CATransaction::flush();
}
