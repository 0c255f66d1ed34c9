#include "app/instruments/VORView.h"

#include <algorithm>
#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "pelindor/instruments/DialScales.h"
#include "platform/ui/UIDevice.h"

VORView* VORView::primaryVOR()
{
    static VORView* const shared = keptForever(new VORView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

VORView::VORView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

VORView::~VORView() { cleanLayers(); }

std::string VORView::instrumentSetupNib() const
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? "VORSetupView-ipad"
                                                                                      : "VORSetupView";
}

void VORView::setupLayers()
{
    if (layerSetupDone_)
        return;
    toImage_ = imageForResource("vorTo.png");
    fromImage_ = imageForResource("vorFrom.png");
    invalidNavImage_ = imageForResource("invalidNav.png");
    backgroundLayer_ = createLayerFromImage("vorBackground.png", layer());
    toFromLayer_ = createLayerFromImage("vorTo.png", backgroundLayer_.get());
    deviationLayer_ = createLayerFromImage("vorNeedle.png", backgroundLayer_.get());
    navLayer_ = createLayerFromImage("invalidNav.png", layer());
    ringLayer_ = createLayerFromImage("ring.png", layer());
    lubberLineLayer_ = createLayerFromImage("vorOverlay.png", layer());
    borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
    layerSetupDone_ = true;
}

void VORView::updateLayers()
{
    if (!layerSetupDone_)
        return;
    AbstractLayer::setLayerRotation(ringLayer_.get(), (360 - ringAngle_) * M_PI / 180);
    double d = -differentialAngle();
    if (navIsValid_) {
        toFromLayer_->setContents(std::fabs(d) > 90 ? fromImage_ : toImage_);
        navLayer_->setContents(nullptr);
        if (d < -90)
            d = -180 - d;
        else if (d > 90)
            d = 180 - d;
    } else {
        toFromLayer_->setContents(nullptr);
        navLayer_->setContents(invalidNavImage_);
        d = -DialScales::kDeviationFullScale;
    }
    d = std::clamp(d, -DialScales::kDeviationFullScale, DialScales::kDeviationFullScale);
    const CGSize host = backgroundLayer_->bounds().size;
    AbstractLayer::setLayerPosition(deviationLayer_.get(),
                                    {host.width / 2 - DialScales::kDeviationPointsPerDegree * d, host.height / 2});
}

void VORView::setManualMode(bool manual)
{
    setLayerActions({toFromLayer_.get(), deviationLayer_.get(), navLayer_.get(), ringLayer_.get(),
                     lubberLineLayer_.get()},
                    manual);
    CircularInstrumentView::setManualMode(manual);
}

void VORView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&backgroundLayer_, &toFromLayer_, &deviationLayer_, &navLayer_, &ringLayer_,
                             &lubberLineLayer_, &borderLayer_})
        dropLayer(*l);
    toImage_.reset();
    fromImage_.reset();
    invalidNavImage_.reset();
    layerSetupDone_ = false;
}
