#include "app/instruments/VariometerView.h"

#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "pelindor/instruments/DialScales.h"
#include "platform/ui/CATransaction.h"

VariometerView* VariometerView::sharedVariometerView()
{
    static VariometerView* const shared =
        keptForever(new VariometerView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

VariometerView::VariometerView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

VariometerView::~VariometerView() { cleanLayers(); }

void VariometerView::setupLayers()
{
    if (!layerSetupDone_) {
        variometerRingImage_ = imageForResource(dialName() + ".png");
        backgroundLayer_ = createLayerFromUIImage(variometerRingImage_.get(), layer());
        varioNeedle_ = createLayerFromImage("needle100.png", layer());
        borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
        layerSetupDone_ = true;
    }
    updateCourse(nullptr);
}

void VariometerView::updateUnits()
{
    CircularInstrumentView::updateUnits();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    variometerRingImage_ = UIImage::imageNamed(dialName());
    if (backgroundLayer_)
        backgroundLayer_->setContents(variometerRingImage_);
    updateLayers();
    CATransaction::commit();
}

void VariometerView::updateCourse(NSNotification*) { updateDisplay(nullptr); }

void VariometerView::updateDisplay(NSNotification*)
{
    refreshAccuracySymbol();
    if (sensors_->isRateOfClimbValid()) {
        InstrumentSetupBar::setText(poiDistance(), sensors_->formattedVerticalSpeed(sensors_->verticalSpeed()));
        setupView()->setBackgroundColor(UIColor::blackColor());
    } else {
        InstrumentSetupBar::setText(poiDistance(), "?");
        setupView()->setBackgroundColor(untrustedColor());
    }
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
}

void VariometerView::updateLayers()
{
    if (!varioNeedle_)
        return;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const double angle = DialScales::varioAngle(sensors_->verticalSpeed(), heightFactor_ == 1);
    AbstractLayer::setLayerRotation(varioNeedle_.get(), angle * M_PI / 180);
    CATransaction::commit();
}

void VariometerView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&backgroundLayer_, &varioNeedle_, &borderLayer_})
        dropLayer(*l);
    layerSetupDone_ = false;
}
