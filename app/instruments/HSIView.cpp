#include "app/instruments/HSIView.h"

#include <algorithm>
#include <cmath>

#include "app/sensors/SensorsManager.h"
#include "pelindor/instruments/DialScales.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIDevice.h"

HSIView* HSIView::sharedHSIView()
{
    static HSIView* const shared =
        keptForever(new HSIView(CGRectMake(0, 0, 320, 320), SensorsManager::sharedManager()));
    return shared;
}

HSIView::HSIView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

HSIView::~HSIView() { cleanLayers(); }

std::string HSIView::instrumentSetupNib() const
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? "VORSetupView-ipad"
                                                                                      : "VORSetupView";
}

void HSIView::setupLayers()
{
    if (!layerSetupDone_) {
        toImage_ = imageForResource("hsiTo.png");
        fromImage_ = imageForResource("hsiFrom.png");
        invalidNavImage_ = imageForResource("invalidNav.png");
        ringLayer_ = createLayerFromImage("ringOut.png", layer());
        navLayer_ = createLayerFromImage("invalidNav.png", layer());
        lubberLineLayer_ = createLayerFromImage("orangeRing.png", layer());
        indicatorsLayer_ = createLayerFromImage("", ringLayer_.get());
        backgroundLayer_ = createLayerFromImage("hsiBackground.png", indicatorsLayer_.get());
        toFromLayer_ = createLayerFromImage("hsiTo.png", indicatorsLayer_.get());
        needleLayer_ = createLayerFromImage("HSINeedleOuter.png", indicatorsLayer_.get());
        deviationLayer_ = createLayerFromImage("HSINeedleInner.png", indicatorsLayer_.get());
        bugLayer_ = createLayerFromImage("hsibug.png", ringLayer_.get());
        borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
        refLayer_ = createLayerFromImage("hsiref.png", layer());
        layerSetupDone_ = true;
    }
    updateCourse(nullptr);
}

void HSIView::updateCourse(NSNotification* notification)
{
    if (manualMode_)
        return;
    CircularInstrumentView::updateCourse(notification);
    if (!ringLayer_)
        return;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const double top = visualTrackAngle_ - sensors_->magneticVariation();
    AbstractLayer::setLayerRotation(ringLayer_.get(), (360 - top) * M_PI / 180);
    CATransaction::commit();
}

void HSIView::updateLayers()
{
    if (!layerSetupDone_)
        return;
    AbstractLayer::setLayerRotation(indicatorsLayer_.get(), ringAngle_ * M_PI / 180);
    navIsValid_ = sensors_->accuracyValidForNav() && distanceToPOI() < kMaxNavDistance;
    AbstractLayer::setLayerRotation(bugLayer_.get(), angleToReference_ * M_PI / 180);
    double a = differentialAngle();
    if (navIsValid_) {
        toFromLayer_->setContents(std::fabs(a) > 90 ? fromImage_ : toImage_);
    } else {
        toFromLayer_->setContents(nullptr);
        a = -DialScales::kDeviationFullScale;
    }
    navLayer_->setContents(sensors_->courseIsValid() && navIsValid_ ? nullptr : invalidNavImage_);
    if (a < -90)
        a = -180 - a;
    else if (a > 90)
        a = 180 - a;
    a = std::clamp(a, -DialScales::kDeviationFullScale, DialScales::kDeviationFullScale);
    const CGSize host = indicatorsLayer_->bounds().size;
    AbstractLayer::setLayerPosition(deviationLayer_.get(),
                                    {host.width / 2 + DialScales::kDeviationPointsPerDegree * a, host.height / 2});
}

void HSIView::setManualMode(bool manual)
{
    setLayerActions({ringLayer_.get(), indicatorsLayer_.get(), toFromLayer_.get(), needleLayer_.get(),
                     deviationLayer_.get(), bugLayer_.get(), navLayer_.get(), lubberLineLayer_.get(), refLayer_.get()},
                    manual);
    CircularInstrumentView::setManualMode(manual);
}

void HSIView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&ringLayer_, &indicatorsLayer_, &backgroundLayer_, &toFromLayer_, &needleLayer_,
                             &deviationLayer_, &bugLayer_, &navLayer_, &lubberLineLayer_, &borderLayer_, &refLayer_})
        dropLayer(*l);
    toImage_.reset();
    fromImage_.reset();
    invalidNavImage_.reset();
    layerSetupDone_ = false;
}
