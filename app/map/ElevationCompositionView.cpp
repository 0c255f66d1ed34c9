#include "app/map/ElevationCompositionView.h"

#include <algorithm>
#include <cmath>

#include "app/common/AppContext.h"
#include "app/map/BitmapSet.h"
#include "app/sensors/SensorsGeodesy.h"
#include "app/sensors/SensorsManager.h"
#include "pelindor/aircraft/AircraftInfo.h"
#include "pelindor/profile/ElevationComposer.h"
#include "pelindor/terrain/ElevationSampler.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseImage.h"

namespace {

constexpr double kMetresPerNauticalMile = 1852.0;
// The aircraft's news the profile follows: the current aircraft's, and a new
// default aircraft's (which gives the map its symbol set).
constexpr const char* kCurrentAircraftDidChange = "CURRENT_AIRCRAFT_DID_CHANGE";

Ref<ElevationCompositionView>& shared()
{
    static Ref<ElevationCompositionView>* const view = new Ref<ElevationCompositionView>();
    return *view;
}

double heightForDevice()
{
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad
               ? ElevationCompositionView::kTabletHeight
               : ElevationCompositionView::kPhoneHeight;
}

}  // namespace

ElevationCompositionView::ElevationCompositionView() : UIView(CGRectMake(0, 0, kWidth, heightForDevice())) {}

ElevationCompositionView::ElevationCompositionView(const AppContext& context, ElevationSampler* sampler)
    : ElevationCompositionView()
{
    context_ = &context;
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    setContentMode(UIViewContentModeRedraw);
    const double scale = UIScreen::mainScreen()->scale();
    {
        // The composer's settings observers hand out autoreleased objects.
        BaseAutoreleasePool pool;
        composer_ = new ElevationComposer(sampler ? sampler : ElevationSampler::sharedSampler(), 320, 64,
                                          static_cast<unsigned>(scale * 12));
        composer_->setAircraftImage(BaseImage::imageWithContentsOfFile(BaseString::fromLiteral("ACFT_SIDE@2x.png")));
        composer_->setAltitude(0);
        composer_->setTitle(BaseString::fromLiteral("-"));
    }
    loadPlaneImage();
    refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(kRefreshInterval, true,
                                                            [this](NSTimer*) { refreshView(nullptr); });
    for (const char* name : {kCurrentAircraftDidChange, AircraftInfo::kDefaultAircraftDidChangeNotification})
        NSNotificationCenter::defaultCenter()->addObserver(
            this, [this](NSNotification*) { loadPlaneImage(); }, NSString::stringWithUTF8String(name).get(), nullptr);
}

ElevationCompositionView::~ElevationCompositionView()
{
    if (refreshTimer_)
        refreshTimer_->invalidate();
    if (!composer_)
        return;
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    composer_->stopObservingSettings();
    BaseObject::release(composer_);
}

ElevationCompositionView* ElevationCompositionView::sharedView()
{
    if (!shared())
        shared() = makeRef<ElevationCompositionView>();
    return shared().get();
}

void ElevationCompositionView::setSharedView(Ref<ElevationCompositionView> view) { shared() = std::move(view); }

bool ElevationCompositionView::isDisplayed() { return shared() && shared()->superview(); }

void ElevationCompositionView::handRoute(BaseArray* waypoints)
{
    // The leg's title in edit mode; none in normal use.
    composer_->setTitle(title_ ? BaseString::stringWithCString(title_->UTF8String()) : nullptr);
    composer_->setRoute(waypoints);
    setNeedsDisplay();
}

void ElevationCompositionView::displayValuesWithLon(double longitude1, double latitude1, double longitude2,
                                                   double latitude2)
{
    if (!composer_)
        return;
    BaseAutoreleasePool pool;
    auto* route = BaseObject::autorelease(new BaseArray());
    BaseString* empty = BaseString::fromLiteral("");
    route->addObject(makeElevationWaypoint(empty, longitude1, latitude1, 0, 4));
    route->addObject(makeElevationWaypoint(empty, longitude2, latitude2, 0, 4));
    handRoute(route);
}

void ElevationCompositionView::recacheValues()
{
    if (!composer_ || !wp1_ || !wp2_)
        return;
    BaseAutoreleasePool pool;
    auto* route = BaseObject::autorelease(new BaseArray());
    route->addObject(baseDictionaryFromNSDictionary(wp1_.get()));
    route->addObject(baseDictionaryFromNSDictionary(wp2_.get()));
    handRoute(route);
    distanceInNM_ = kLegHandedOver;
}

void ElevationCompositionView::refreshView(NSObject*)
{
    if (!composer_ || !superview())
        return;
    if (editMode_) {
        if (wp1_ && wp2_) {
            if (distanceInNM_ == 0)
                recacheValues();
        } else if (composer_->legs()->count() > 0) {
            composer_->setRoute(nullptr);
            composer_->setAltitude(ElevationComposer::kNone);
            distanceInNM_ = 0;
            setNeedsDisplay();
        }
        return;
    }
    const SensorsSnapshot now = context_->sensors.snapshot();
    if (!now.isLocationValid) {
        distanceInNM_ = 0;
        setNeedsDisplay();
        return;
    }
    double endLongitude = 0, endLatitude = 0;
    SensorsGeodesy::longitude(endLongitude, endLatitude, scaleValue_ * kMetresPerNauticalMile, now.trueCourse,
                              now.longitude, now.latitude);
    composer_->setAltitude(static_cast<float>(now.isPressureValid ? now.pressureAltitude : now.gpsAltitude));
    displayValuesWithLon(now.longitude, now.latitude, endLongitude, endLatitude);
}

void ElevationCompositionView::loadPlaneImage()
{
    if (!composer_)
        return;
    BaseAutoreleasePool pool;
    const std::string name = BitmapSet::sharedSet()->getSideViewImageName() + ".png";
    composer_->setAircraftImage(BaseImage::imageWithContentsOfFile(BaseString::stringWithCString(name.c_str())));
    setNeedsDisplay();
}

void ElevationCompositionView::drawRect(CGRect)
{
    if (!composer_)
        return;
    const double scale = UIScreen::mainScreen()->scale();
    const CGRect area = bounds();
    composer_->setSize(static_cast<unsigned>(scale * std::trunc(area.size.width)),
                       static_cast<unsigned>(scale * std::trunc(area.size.height)));
    BaseImage* picture = composer_->image();
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!picture || !context)
        return;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, 0, area.size.height);
    CGContextScaleCTM(context, 1, -1);
    picture->drawInRect(0, 0, area.size.width, area.size.height, context);
    CGContextRestoreGState(context);
}

double ElevationCompositionView::fingerDistance(const UITouchSet& touches, const UIView* view)
{
    const CGPoint a = touches[0]->locationInView(view), b = touches[1]->locationInView(view);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void ElevationCompositionView::touchesBegan(const UITouchSet& touches)
{
    if (!composer_ || touches.size() != 2)
        return;
    originalScale_ = scaleValue_;
    originalTouchDistance_ = static_cast<float>(fingerDistance(touches, this));
    composer_->setTouching(true);
}

void ElevationCompositionView::touchesMoved(const UITouchSet& touches)
{
    if (!composer_ || touches.size() != 2)
        return;
    const float scale = std::clamp(
        static_cast<float>(originalScale_ / (fingerDistance(touches, this) / originalTouchDistance_)), kSmallestScale,
        kLargestScale);
    if (std::isnan(scale))
        return;
    scaleValue_ = scale;
    refreshView(nullptr);
}

void ElevationCompositionView::touchesEnded(const UITouchSet&)
{
    if (composer_)
        composer_->setTouching(false);
}

void ElevationCompositionView::touchesCancelled(const UITouchSet&)
{
    if (composer_)
        composer_->setTouching(false);
}
