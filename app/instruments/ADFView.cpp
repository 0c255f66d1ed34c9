#include "app/instruments/ADFView.h"

#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "platform/ui/UIDevice.h"

ADFView* ADFView::primaryADF()
{
    static ADFView* const shared = keptForever(new ADFView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

ADFView::ADFView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

ADFView::~ADFView() { cleanLayers(); }

std::string ADFView::instrumentSetupNib() const
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? "VORSetupView-ipad"
                                                                                      : "VORSetupView";
}

void ADFView::setupLayers()
{
    if (layerSetupDone_)
        return;
    invalidNavImage_ = imageForResource("invalidNav.png");
    backgroundLayer_ = createLayerFromImage("adfBackground.png", layer());
    ringLayer_ = createLayerFromImage("ringOut.png", layer());
    navLayer_ = createLayerFromImage("invalidNav.png", layer());
    needleLayer_ = createLayerFromImage("needle.png", layer());
    lubberLineLayer_ = createLayerFromImage("adfOverlay.png", layer());
    borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
    navLayer_->setContents(invalidNavImage_);
    layerSetupDone_ = true;
}

void ADFView::updateDisplay(NSNotification*)
{
    const double d = distanceToPOI();
    magneticVariation_ = 0;
    refreshAccuracySymbol();
    trackAngle_ = static_cast<float>(sensors_->course());
    refreshBearing(d);
    // The needle is trusted only while the track is.
    navIsValid_ = sensors_->courseIsValid() && d < kMaxNavDistance;
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
}

void ADFView::updateLayers()
{
    if (!layerSetupDone_)
        return;
    navLayer_->setContents(navIsValid_ ? nullptr : invalidNavImage_);
    AbstractLayer::setLayerRotation(needleLayer_.get(), (angleToReference_ - trackAngle_) * M_PI / 180);
    AbstractLayer::setLayerRotation(ringLayer_.get(), (360 - ringAngle_) * M_PI / 180);
}

void ADFView::setManualMode(bool manual)
{
    setLayerActions({backgroundLayer_.get(), ringLayer_.get(), navLayer_.get(), needleLayer_.get(),
                     lubberLineLayer_.get(), borderLayer_.get()},
                    manual);
    CircularInstrumentView::setManualMode(manual);
}

void ADFView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&backgroundLayer_, &ringLayer_, &navLayer_, &needleLayer_, &lubberLineLayer_, &borderLayer_})
        dropLayer(*l);
    invalidNavImage_.reset();
    layerSetupDone_ = false;
}
