#include "app/instruments/CompassView.h"

#include <cmath>
#include <cstdio>

#include "app/sensors/SensorsManager.h"
#include "app/common/SettingKeys.h"
#include "app/common/Units.h"
#include "platform/ui/CATransaction.h"
#include "qlx/localisation/BaseLocalizationManager.h"

CompassView* CompassView::sharedCompassView()
{
    static CompassView* const shared =
        keptForever(new CompassView(CGRectMake(0, 0, 0, 0), SensorsManager::sharedManager()));
    return shared;
}

CompassView::CompassView(CGRect frame, SensorsManager* sensors) : CircularInstrumentView(frame, sensors) {}

CompassView::~CompassView() { cleanLayers(); }

void CompassView::updateUnits()
{
    CircularInstrumentView::updateUnits();
    useMC_ = Units::sharedUnits().integerForKey(SettingKeys::kCompassModeKey) == 0;
    InstrumentSetupBar::setText(trackModeLabel(), useMC_ ? "MC" : "TC");
}

void CompassView::setupLayers()
{
    if (!layerSetupDone_) {
        backgroundLayer_ = createLayerFromImage("compassBackground.png", layer());
        ringLayer_ = createLayerFromImage("ringOut.png", layer());
        navLayer_ = createLayerFromImage("invalidNav.png", layer());
        navLayer_->setActions(Ref<NSDictionary>(nullActions()));
        lubberLineLayer_ = createLayerFromImage("adfOverlay.png", layer());
        borderLayer_ = createLayerFromImage("WhiteBorder.png", layer());
        layerSetupDone_ = true;
    }
    updateCourse(nullptr);
}

void CompassView::updateCourse(NSNotification* notification)
{
    if (manualMode_)
        return;
    CircularInstrumentView::updateCourse(notification);
    if (!ringLayer_)
        return;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    AbstractLayer::setLayerRotation(ringLayer_.get(), (360 - (visualTrackAngle_ - magneticVariation_)) * M_PI / 180);
    CATransaction::commit();
}

void CompassView::updateDisplay(NSNotification* notification)
{
    CircularInstrumentView::updateDisplay(notification);
    navIsValid_ = sensors_->courseIsValid();
    InstrumentSetupBar::setText(speedLabel(), sensors_->formattedSpeed(sensors_->groundspeed()));
    char track[16];
    std::snprintf(track, sizeof track, "%03i\u00B0", static_cast<int>(std::trunc(trackAngle_)));
    InstrumentSetupBar::setText(trackLabel(), track);
    InstrumentSetupBar::setText(accuracyLabel(), navIsValid_ ? sensors_->formattedDistance(sensors_->horizontalAccuracy())
                                                             : localizedNSString(NSString::stringWithUTF8String("Weak signal").get())->text());
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
    updateCourse(nullptr);
}

void CompassView::updateLayers()
{
    if (!layerSetupDone_)
        return;
    navLayer_->setHidden(navIsValid_);
    AbstractLayer::setLayerRotation(lubberLineLayer_.get(), (360 - ringAngle_) * M_PI / 180);
}

void CompassView::setManualMode(bool manual)
{
    setLayerActions({lubberLineLayer_.get(), navLayer_.get(), ringLayer_.get()}, manual);
    CircularInstrumentView::setManualMode(manual);
}

void CompassView::cleanLayers()
{
    for (Ref<PLDLayer>* l : {&backgroundLayer_, &ringLayer_, &navLayer_, &lubberLineLayer_, &borderLayer_})
        dropLayer(*l);
    layerSetupDone_ = false;
}
