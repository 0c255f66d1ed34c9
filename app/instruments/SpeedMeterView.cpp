#include "app/instruments/SpeedMeterView.h"

#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "pelindor/instruments/DialScales.h"
#include "platform/ui/CATransaction.h"

SpeedMeterView* SpeedMeterView::sharedSpeedMeterView()
{
    static SpeedMeterView* const shared =
        keptForever(new SpeedMeterView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

SpeedMeterView::SpeedMeterView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

SpeedMeterView::~SpeedMeterView() { cleanLayers(); }

std::string SpeedMeterView::dialName() const
{
    if (speedFactor_ < 2)
        return "ringSpeedKTS";
    return speedFactor_ < 3 ? "ringSpeedMPH" : "ringSpeedKMH";
}

void SpeedMeterView::setupLayers()
{
    if (layerSetupDone_)
        return;
    speedMeterRingImage_ = imageForResource(dialName() + ".png");
    backgroundLayer_ = createLayerFromUIImage(speedMeterRingImage_.get(), layer());
    speedNeedle_ = createLayerFromImage("SpeedNeedle.png", layer());
    borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
    layerSetupDone_ = true;
}

void SpeedMeterView::updateUnits()
{
    CircularInstrumentView::updateUnits();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    speedMeterRingImage_ = imageForResource(dialName() + ".png");
    if (backgroundLayer_)
        backgroundLayer_->setContents(speedMeterRingImage_);
    updateLayers();
    CATransaction::commit();
}

void SpeedMeterView::updateCourse(NSNotification*)
{
    if (!speedNeedle_)
        return;
    bool isAirspeed = false;
    double v = sensors_->getSpeed(isAirspeed);
    if (!isAirspeed)
        v = sensors_->lastSpeed();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const double angle = DialScales::speedAngle(v * speedFactor_, speedFactor_ >= 3);
    AbstractLayer::setLayerRotation(speedNeedle_.get(), angle * M_PI / 180);
    CATransaction::commit();
}

void SpeedMeterView::updateDisplay(NSNotification*)
{
    bool isAirspeed = false;
    speedInMeterPerSecond_ = sensors_->getSpeed(isAirspeed);
    refreshAccuracySymbol();
    InstrumentSetupBar::setText(poiDistance(), sensors_->formattedSpeed(speedInMeterPerSecond_));
    InstrumentSetupBar::setText(speedLabel(), isAirspeed ? "IAS" : "GS");
    const double vertical = sensors_->verticalAccuracy(), horizontal = sensors_->horizontalAccuracy();
    const bool trusted = isAirspeed || (vertical >= 0 && vertical < 100 && horizontal < 50);
    setupView()->setBackgroundColor(trusted ? UIColor::blackColor() : untrustedColor());
    if (layerSetupDone_) {
        runUpdateLayersInTransaction();
        updateCourse(nullptr);
    }
}

void SpeedMeterView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&backgroundLayer_, &speedNeedle_, &borderLayer_})
        dropLayer(*l);
    layerSetupDone_ = false;
}
