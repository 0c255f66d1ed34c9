#include "app/instruments/AltimeterView.h"

#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "pelindor/instruments/DialScales.h"
#include "platform/ui/CATransaction.h"

AltimeterView* AltimeterView::sharedAltimeterView()
{
    static AltimeterView* const shared =
        keptForever(new AltimeterView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

AltimeterView::AltimeterView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

AltimeterView::~AltimeterView() { cleanLayers(); }

void AltimeterView::setupLayers()
{
    if (!layerSetupDone_) {
        altimeterRingImage_ = imageForResource(dialName() + ".png");
        backgroundLayer_ = createLayerFromUIImage(altimeterRingImage_.get(), layer());
        fl100Mask_ = createLayerFromImage("ringMask.png", layer());
        feet100needle_ = createLayerFromImage("needle100.png", layer());
        feet1000needle_ = createLayerFromImage("needle1000.png", layer());
        feet10000needle_ = createLayerFromImage("needle10000.png", layer());
        borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
        layerSetupDone_ = true;
    }
    updateCourse(nullptr);
}

void AltimeterView::updateUnits()
{
    CircularInstrumentView::updateUnits();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    altimeterRingImage_ = imageForResource(dialName() + ".png");
    if (backgroundLayer_)
        backgroundLayer_->setContents(altimeterRingImage_);
    updateLayers();
    CATransaction::commit();
}

void AltimeterView::updateCourse(NSNotification*)
{
    if (!feet100needle_)
        return;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const float h = static_cast<float>(sensors_->lastAltitude()) * static_cast<float>(heightFactor_);
    AbstractLayer::setLayerRotation(feet10000needle_.get(), DialScales::altimeterAngle(h, 100000) * M_PI / 180);
    AbstractLayer::setLayerRotation(feet1000needle_.get(), DialScales::altimeterAngle(h, 10000) * M_PI / 180);
    AbstractLayer::setLayerRotation(feet100needle_.get(), DialScales::altimeterAngle(h, 1000) * M_PI / 180);
    fl100Mask_->setHidden(h < 10000);
    CATransaction::commit();
}

void AltimeterView::displayPressureSetting()
{
    InstrumentSetupBar::setText(poiDistance(), sensors_->formattedPressure(sensors_->getAltimeterSettingHPA()));
}

void AltimeterView::updateDisplay(NSNotification*)
{
    refreshAccuracySymbol();
    if (manualMode_ && settingPressure_ && sensors_->isPressureValid()) {
        displayPressureSetting();
    } else {
        double accuracy = -1, altitude = 0;
        bool fromPressure = false;
        const bool valid = sensors_->getAltitude(accuracy, altitude, fromPressure);
        const double horizontal = sensors_->horizontalAccuracy();
        if (valid && (fromPressure || (accuracy >= 0 && accuracy < 100 && horizontal < 50))) {
            altitudeInMeters_ = altitude;
            InstrumentSetupBar::setText(poiDistance(), sensors_->formattedAltitude(altitude));
            setupView()->setBackgroundColor(UIColor::blackColor());
        } else {
            InstrumentSetupBar::setText(poiDistance(), "?");
            setupView()->setBackgroundColor(untrustedColor());
        }
    }
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
}

// The pressure setting moves only with a valid pressure source: without one
// the bar shows the altitude, and a drag would change a setting nobody sees.
void AltimeterView::touchesBegan(const UITouchSet& touches)
{
    if (touches.empty())
        return;
    startTouch_ = touches.front()->locationInView(this);
    settingPressure_ = sensors_->isPressureValid();
    if (!settingPressure_)
        return;
    originalAlt_ = sensors_->pressureOffsethPa();
    manualModeEnd_.cancel();
    setManualMode(true);
    updateDisplay(nullptr);
}

void AltimeterView::touchesMoved(const UITouchSet& touches)
{
    if (touches.empty() || !settingPressure_ || !sensors_->isPressureValid())
        return;
    const CGPoint now = touches.front()->locationInView(this);
    sensors_->setPressureOffsethPa(originalAlt_ + (now.y - startTouch_.y) * 0.1);
    updateDisplay(nullptr);
}

void AltimeterView::touchesEnded(const UITouchSet& touches)
{
    CircularInstrumentView::touchesEnded(touches);
    updateDisplay(nullptr);
}

void AltimeterView::cleanLayers()
{
    for (Ref<PLDLayer>* l :
         {&backgroundLayer_, &fl100Mask_, &feet100needle_, &feet1000needle_, &feet10000needle_, &borderLayer_})
        dropLayer(*l);
    layerSetupDone_ = false;
}
