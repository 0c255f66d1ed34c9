#include "app/services/WeatherSourceObjc.h"

#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherSource.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSMutableArray.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"

namespace {
WeatherSourceObjc* installed = nullptr;
}  // namespace

WeatherSourceObjc* WeatherSourceObjc::sharedSource()
{
    if (installed)
        return installed;
    static Ref<WeatherSourceObjc> shared =
        makeRef<WeatherSourceObjc>(WeatherSource::sharedSource(), WeatherStationsCache::sharedCache());
    return shared.get();
}

void WeatherSourceObjc::setSharedSource(WeatherSourceObjc* source) { installed = source; }

WeatherSourceObjc::WeatherSourceObjc(WeatherSource* source, WeatherStationsCache* cache)
    : source_(source), cache_(cache)
{
    static constexpr const char* names[] = {"meteo_d.png", "meteo_v.png", "meteo_m.png", "meteo_i.png"};
    for (std::size_t state = 0; state < weatherSymbols_.size(); ++state)
        weatherSymbols_[state] = UIImage::imageNamed(names[state]);
}

int WeatherSourceObjc::getWeatherStateByID(const NSString* stationId) const
{
    if (!stationId)
        return 0;
    BaseAutoreleasePool pool;
    WeatherObject* report = source_->getWeatherObject(BaseString::stringWithCString(stationId->text().c_str()));
    return report ? report->getWeatherState() : 0;
}

UIImage* WeatherSourceObjc::getWeatherSymbolByID(const NSString* stationId) const
{
    const int state = getWeatherStateByID(stationId);
    return state >= 0 && state < static_cast<int>(weatherSymbols_.size()) ? weatherSymbols_[state].get() : nullptr;
}

void WeatherSourceObjc::updateWithCenterAtLat(double latitude, double longitude, double radiusNM)
{
    cache_->updateWithCenter(latitude, longitude, radiusNM);
}

Ref<NSArray> WeatherSourceObjc::getNearbyStations() const
{
    BaseAutoreleasePool pool;
    BaseArray* items = cache_->copyItems();
    return items ? Ref<NSArray>(nsArrayFromBaseArray(items)) : Ref<NSArray>(NSMutableArray::arrayWithCapacity(0));
}

void WeatherSourceObjc::clearNearbyStations()
{
    // A load in progress starts over empty instead.
    (void)cache_->flush();
}

void WeatherSourceObjc::setCacheRadius(double radiusNM) { cache_->setMinimumRadius(radiusNM); }

void WeatherSourceObjc::refreshStationsDataIfNeeded(NSObject*)
{
    BaseAutoreleasePool pool;
    auto stale = BaseRef<BaseArray>::retain(source_->stationsToReload());
    if (!stale || stale->count() == 0 || requestInProgress_)
        return;
    requestInProgress_ = true;
    WeatherSource* source = source_;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0),
                   [source, stale, keep = Ref<WeatherSourceObjc>(this)]() mutable {
                       {
                           BaseAutoreleasePool workerPool;
                           source->fetchReports(stale.get());
                       }
                       dispatch_async(dispatch_get_main_queue(), [bridge = std::move(keep)] {
                           if (!bridge->source_->save())
                               Diagnostics::report(Diagnostics::Level::warning, "app.services",
                                                   "the weather reports were not saved");
                           bridge->requestInProgress_ = false;
                       });
                   });
}
