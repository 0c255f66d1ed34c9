#include "app/instruments/CircularInstrumentView.h"

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "app/common/Units.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIStringDrawing.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string stringFor(NSDictionary* d, const char* name)
{
    Ref<NSObject> value = d->objectForKey(nsString(name).get());
    if (auto* s = dynamic_cast<NSString*>(value.get()))
        return s->text();
    if (auto* n = dynamic_cast<NSNumber*>(value.get())) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", n->longLongValue());
        return text;
    }
    return {};
}

double doubleFor(NSDictionary* d, const char* name)
{
    Ref<NSObject> value = d->objectForKey(nsString(name).get());
    if (auto* n = dynamic_cast<NSNumber*>(value.get()))
        return n->doubleValue();
    if (auto* s = dynamic_cast<NSString*>(value.get()))
        return std::atof(s->text().c_str());
    return 0;
}

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

}  // namespace

CircularInstrumentView::CircularInstrumentView(CGRect frame, SensorsManager* sensors)
    : AbstractInstrumentView(frame, sensors)
{
}

CircularInstrumentView::~CircularInstrumentView()
{
    if (backgroundLayer_)
        backgroundLayer_->removeFromSuperlayer();
    if (borderLayer_)
        borderLayer_->removeFromSuperlayer();
}

Ref<UIColor> CircularInstrumentView::untrustedColor() { return UIColor::colorWithRed(0.35, 0, 0, 1); }

void CircularInstrumentView::refreshAccuracySymbol()
{
    UIImageView* symbol = gpsAccuracySymbol();
    if (!symbol)
        return;
    symbol->setHidden(isTablet());
    if (!isTablet())
        symbol->setImage(sensors_->accuracySymbol());
}

bool CircularInstrumentView::refreshBearing(double d)
{
    const bool valid = sensors_->accuracyValidForNav() && d < kMaxNavDistance;
    if (valid) {
        const float bearing = useMagneticNorth() ? sensors_->magneticAngleToLat(referenceLat_, referenceLon_)
                                                 : sensors_->angleToLat(referenceLat_, referenceLon_);
        angleToReference_ = std::isfinite(bearing) ? static_cast<int16_t>(std::trunc(bearing)) : 0;
        InstrumentSetupBar::setText(poiDistance(), sensors_->formattedDistance(d));
    } else {
        angleToReference_ = 0;
        InstrumentSetupBar::setText(poiDistance(), "--");
    }
    return valid;
}

void CircularInstrumentView::updateDisplay(NSNotification*)
{
    const double d = distanceToPOI();
    magneticVariation_ = useMagneticNorth() ? static_cast<float>(sensors_->magneticVariation()) : 0;
    refreshAccuracySymbol();
    trackAngle_ = static_cast<float>(useMagneticNorth() ? sensors_->magneticCourse() : sensors_->course());
    navIsValid_ = refreshBearing(d);
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
}

double CircularInstrumentView::distanceToPOI() const { return sensors_->distanceToLat(referenceLat_, referenceLon_); }

void CircularInstrumentView::setWaypoint(Ref<NSDictionary> waypoint)
{
    if (!waypoint)
        return;
    selectedWaypoint_ = waypoint;
    const std::string id = stringFor(waypoint.get(), "waypoint_id");
    const std::string name = stringFor(waypoint.get(), "waypoint_name");
    InstrumentSetupBar::setText(poiName(), id.empty() ? "-" : id);
    InstrumentSetupBar::setText(poiFullName(), name.empty() ? "-" : name);
    referenceLat_ = doubleFor(waypoint.get(), "waypoint_latitude");
    referenceLon_ = doubleFor(waypoint.get(), "waypoint_longitude");
    updateDisplay(nullptr);
    if (autoAdjustAvailable() && Units::sharedUnits().autoAdjustObs()) {
        displayMessage();
        setRingAngle(angleToReference_);
        runUpdateLayersInTransaction();
    }
}

void CircularInstrumentView::setAngleToReferenceIfNeeded(float angle)
{
    if (!autoAdjustAvailable() || !Units::sharedUnits().autoAdjustObs())
        return;
    setRingAngle(angle);
    runUpdateLayersInTransaction();
}

void CircularInstrumentView::setRingAngle(float angle)
{
    if (!std::isfinite(angle))
        return;
    if (angle >= 360)
        angle -= 360;
    else if (angle < 0)
        angle += 360;
    ringAngle_ = angle;
    if (showsMessageLabel())
        updateMessage(radialMessage());
}

std::string CircularInstrumentView::radialMessage() const
{
    // The table's text is a format with one integer: only a conversion of
    // flags and digits followed by "i" or "d" is filled in, so no text from
    // the table can make the formatting read anything else.
    std::string format = localizedNSString(nsString("kRadial").get())->text();
    const int radial = static_cast<int>(std::trunc(ringAngle_));
    const std::size_t percent = format.find('%');
    if (percent != std::string::npos) {
        std::size_t end = percent + 1;
        while (end < format.size() && (std::isdigit(static_cast<unsigned char>(format[end])) || format[end] == '-'))
            ++end;
        if (end < format.size() && (format[end] == 'i' || format[end] == 'd')) {
            char number[32];
            const std::string spec = format.substr(percent, end - percent) + "i";
            std::snprintf(number, sizeof number, spec.c_str(), radial);
            return format.substr(0, percent) + number + format.substr(end + 1);
        }
    }
    return format + " " + std::to_string(radial);
}

float CircularInstrumentView::differentialAngle() const
{
    float a = static_cast<float>(angleToReference_) - ringAngle_;
    while (a >= 180)
        a -= 360;
    while (a < -180)
        a += 360;
    return a;
}

void CircularInstrumentView::displayMessage()
{
    CATransaction::begin();
    if (!informationLayer_) {
        informationLayer_ = RoundInformationLayer::layerWithHeight(60, 180, "");
        informationLayer_->setHidden(true);
        informationLayer_->setPosition({bounds().size.width / 2, bounds().size.height / 4});
    }
    if (informationLayer_->superlayer() != layer())
        layer()->addSublayer(informationLayer_);
    informationLayer_->setHidden(false);
    CATransaction::commit();
    hideMessage_.schedule(2.0, [this] { hideInformationLayer(); });
}

void CircularInstrumentView::updateMessage(const std::string& text)
{
    if (informationLayer_)
        informationLayer_->setLabel(text);
    hideMessage_.schedule(2.0, [this] { hideInformationLayer(); });
}

void CircularInstrumentView::hideInformationLayer()
{
    hideMessage_.cancel();
    if (!informationLayer_)
        return;
    informationLayer_->setHidden(true);
    informationLayer_->removeFromSuperlayer();
}

void CircularInstrumentView::setLayerActions(std::initializer_list<CALayer*> layers, bool manual)
{
    for (CALayer* l : layers)
        if (l)
            l->setActions(manual ? Ref<NSDictionary>(nullActions()) : Ref<NSDictionary>());
}

void CircularInstrumentView::setManualMode(bool manual)
{
    setLayerActions({backgroundLayer_.get(), borderLayer_.get()}, manual);
    AbstractInstrumentView::setManualMode(manual);
}

void CircularInstrumentView::scheduleManualModeEnd()
{
    manualModeEnd_.schedule(0.5, [this] { setManualMode(false); });
}

void CircularInstrumentView::touchesBegan(const UITouchSet& touches)
{
    if (touches.empty())
        return;
    if (showsMessageLabel())
        displayMessage();
    startTouch_ = touches.front()->locationInView(this);
    if (startTouch_.y / bounds().size.height < 0.75) {
        startTouchAngle_ = ringAngle_;
        manualModeEnd_.cancel();
        setManualMode(true);
    } else {
        startTouchAngle_ = -1;
    }
}

void CircularInstrumentView::touchesMoved(const UITouchSet& touches)
{
    if (touches.empty() || startTouchAngle_ < 0)
        return;
    float f = rotationFactor();
    if (startTouch_.x < bounds().size.width / 2)
        f = -f;
    const CGPoint now = touches.front()->locationInView(this);
    setRingAngle(startTouchAngle_ + static_cast<float>((startTouch_.y - now.y) * f * 0.5));
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    updateLayers();
    CATransaction::commit();
}

void CircularInstrumentView::touchesEnded(const UITouchSet&)
{
    if (startTouchAngle_ < 0 && startTouch_.y / bounds().size.height >= 0.75) {
        const float f = rotationFactor();
        setRingAngle(startTouch_.x < bounds().size.width / 2 ? ringAngle_ + f : ringAngle_ - f);
        updateLayers();
    }
    startTouchAngle_ = -1;
    scheduleManualModeEnd();
}

Ref<NSMutableDictionary> CircularInstrumentView::settings() const
{
    Ref<NSMutableDictionary> d = AbstractInstrumentView::settings();
    d->setObject(NSNumber::numberWithDouble(ringAngle_), nsString("ringAngle"));
    return d;
}

void CircularInstrumentView::setSettings(NSDictionary* settings)
{
    Ref<NSObject> ring = settings ? settings->objectForKey(nsString("ringAngle").get()) : nullptr;
    auto* number = dynamic_cast<NSNumber*>(ring.get());
    setRingAngle(number ? static_cast<float>(number->doubleValue()) : 0);
    AbstractInstrumentView::setSettings(settings);
}

void CircularInstrumentView::dropLayer(Ref<PLDLayer>& layer)
{
    if (layer)
        layer->removeFromSuperlayer();
    layer.reset();
}

void CircularInstrumentView::drawRect(CGRect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextFillEllipseInRect(c, bounds());
    if (!showsMessageLabel())
        return;
    CGContextSetRGBFillColor(c, 0.3, 0.3, 0.3, 1);
    Ref<UIFont> font = UIFont::fontWithName("Helvetica-Bold", 32);
    const double W = bounds().size.width, H = bounds().size.height;
    UIStringDrawing::drawAtPoint("<", {12, H - 30}, font.get());
    UIStringDrawing::drawAtPoint(">", {W - 32, H - 30}, font.get());
}
