#include "app/instruments/AbstractInstrumentView.h"

#include <cmath>

#include "app/instruments/InstrumentWaypointSelector.h"
#include "app/common/Units.h"
#include "kit/ui/UIScreenCompatibility.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIGraphics.h"

namespace {

double numberFor(NSDictionary* dictionary, const char* name, double fallback)
{
    if (!dictionary)
        return fallback;
    auto* number = dynamic_cast<NSNumber*>(dictionary->objectForKey(nsString(name).get()).get());
    return number ? number->doubleValue() : fallback;
}

}  // namespace

AbstractInstrumentView::AbstractInstrumentView(CGRect frame, SensorsManager* sensors)
    : UIView(frame), sensors_(sensors)
{
    setBackgroundColor(UIColor::blackColor());
    setOpaque(true);
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { updateUnits(); }, nsString(kUnitsChangedNotification).get(), nullptr);
}

AbstractInstrumentView::~AbstractInstrumentView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

InstrumentSetupBar* AbstractInstrumentView::setupView()
{
    if (!setupView_)
        setupView_ = makeRef<InstrumentSetupBar>(instrumentSetupNib(), this);
    return setupView_.get();
}

void AbstractInstrumentView::updateUnits()
{
    const Units& settings = Units::sharedUnits();
    distanceFactor_ = settings.distanceFactor();
    speedFactor_ = settings.speedFactor();
    heightFactor_ = settings.heightFactor();
    distanceUnit_ = settings.distanceUnit();
    speedUnit_ = settings.speedUnit();
    heightUnit_ = settings.heightUnit();
    updateDisplay(nullptr);
}

void AbstractInstrumentView::refreshTrack()
{
    trueTrackAngle_ = static_cast<float>(sensors_->course());
    magneticVariation_ = useMagneticNorth() ? static_cast<float>(sensors_->magneticVariation()) : 0;
    trackAngle_ = trueTrackAngle_ - magneticVariation_;
    navIsValid_ = sensors_->accuracyValidForNav();
}

void AbstractInstrumentView::runUpdateLayersInTransaction()
{
    CATransaction::begin();
    updateLayers();
    CATransaction::commit();
}

void AbstractInstrumentView::updateDisplay(NSNotification*)
{
    refreshTrack();
    if (layerSetupDone_)
        runUpdateLayersInTransaction();
}

void AbstractInstrumentView::updateCourse(NSNotification*)
{
    visualTrackAngle_ = static_cast<float>(sensors_->lastCourse());
}

void AbstractInstrumentView::setWaypoint(Ref<NSDictionary> waypoint)
{
    selectedWaypoint_ = std::move(waypoint);
    if (selectedWaypoint_) {
        double accuracy = 0;
        if (!sensors_->getLatitude(originLat_, originLon_, accuracy))
            originLat_ = originLon_ = 0;
        referenceLat_ = numberFor(selectedWaypoint_.get(), "waypoint_latitude", 0);
        referenceLon_ = numberFor(selectedWaypoint_.get(), "waypoint_longitude", 0);
    } else {
        originLat_ = originLon_ = referenceLat_ = referenceLon_ = 0;
    }
    updateDisplay(nullptr);
}

void AbstractInstrumentView::setManualMode(bool manual) { manualMode_ = manual; }

void AbstractInstrumentView::touchesCancelled(const UITouchSet&) { setManualMode(false); }

void AbstractInstrumentView::selectPOI()
{
    if (InstrumentWaypointSelector* selector = InstrumentWaypointSelector::installed()) {
        selector->setOwner(this);
        selector->presentPOISelectorPane();
    }
}

Ref<NSMutableDictionary> AbstractInstrumentView::settings() const
{
    Ref<NSMutableDictionary> d = NSMutableDictionary::dictionaryWithCapacity(10);
    if (selectedWaypoint_) {
        Ref<NSMutableDictionary> waypoint = NSMutableDictionary::dictionaryWithCapacity(selectedWaypoint_->count());
        Ref<NSArray> keys = selectedWaypoint_->allKeys();
        for (std::size_t i = 0; i < keys->count(); ++i) {
            Ref<NSObject> k = keys->objectAtIndex(i);
            if (!k->isEqual(nsString("waypoint_symbol").get()))
                waypoint->setObject(selectedWaypoint_->objectForKey(k.get()), k);
        }
        d->setObject(waypoint, nsString("waypoint"));
    }
    d->setObject(NSNumber::numberWithDouble(referenceLat_), nsString("waypoint_latitude"));
    d->setObject(NSNumber::numberWithDouble(referenceLon_), nsString("waypoint_longitude"));
    d->setObject(NSNumber::numberWithDouble(originLat_), nsString("original_latitude"));
    d->setObject(NSNumber::numberWithDouble(originLon_), nsString("original_longitude"));
    return d;
}

void AbstractInstrumentView::setSettings(NSDictionary* settings)
{
    Ref<NSObject> waypoint = settings ? settings->objectForKey(nsString("waypoint").get()) : nullptr;
    setWaypoint(Ref<NSDictionary>(dynamic_cast<NSDictionary*>(waypoint.get())));
    originLon_ = numberFor(settings, "original_longitude", 0);
    originLat_ = numberFor(settings, "original_latitude", 0);
}

NSDictionary* AbstractInstrumentView::nullActions() { return PLDLayer::nullActions(); }

Ref<UIImage> AbstractInstrumentView::imageForResource(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "png" : name.substr(dot + 1);
    const float scale = UIScreenCompatibility::realScale();
    const std::string file = stem + (scale > 1 ? "@2x" : "") + "." + extension;
    const std::string path = NSBundle::mainBundle()->pathForResource(file);
    return path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
}

Ref<PLDLayer> AbstractInstrumentView::createLayerFromUIImage(UIImage* image, CALayer* host)
{
    Ref<PLDLayer> layer = PLDLayer::layer();
    const CGRect hostBounds = host->bounds();
    if (image && image->CGImage()) {
        const double scale = UIScreenCompatibility::realScale();
        layer->setContents(Ref<UIImage>(image));
        layer->setBounds(CGRectMake(0, 0, CGImageGetWidth(image->CGImage()) / scale,
                                    CGImageGetHeight(image->CGImage()) / scale));
    } else {
        layer->setBounds(hostBounds);
    }
    layer->setPosition({CGRectGetMidX(hostBounds), CGRectGetMidY(hostBounds)});
    host->addSublayer(layer);
    return layer;
}

Ref<PLDLayer> AbstractInstrumentView::createLayerFromImage(const std::string& name, CALayer* host)
{
    Ref<UIImage> image = imageForResource(name);
    return createLayerFromUIImage(image.get(), host);
}

void AbstractInstrumentView::drawImage(UIImage* image, CGPoint position, double scale)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !image || !image->CGImage() || scale <= 0)
        return;
    const double w = std::trunc(CGImageGetWidth(image->CGImage()) / scale);
    const double h = std::trunc(CGImageGetHeight(image->CGImage()) / scale);
    CGContextSaveGState(c);
    image->drawInRect(CGRectMake(position.x - w / 2, position.y - h / 2, w, h));
    CGContextRestoreGState(c);
}

void AbstractInstrumentView::drawImageRotated(UIImage* image, CGPoint position, double degrees)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !image || !image->CGImage())
        return;
    const double scale = UIScreenCompatibility::realScale();
    const double w = std::trunc(CGImageGetWidth(image->CGImage()) / scale);
    const double h = std::trunc(CGImageGetHeight(image->CGImage()) / scale);
    drawImageRotated(image, position, degrees, {-w / 2, -h / 2});
}

void AbstractInstrumentView::drawImageRotated(UIImage* image, CGPoint position, double degrees, CGPoint offset)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || !image || !image->CGImage())
        return;
    const double scale = UIScreenCompatibility::realScale();
    const double w = std::trunc(CGImageGetWidth(image->CGImage()) / scale);
    const double h = std::trunc(CGImageGetHeight(image->CGImage()) / scale);
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, position.x, position.y);
    CGContextRotateCTM(c, degrees * M_PI / 180);
    image->drawInRect(CGRectMake(offset.x, offset.y, w, h));
    CGContextRestoreGState(c);
}
