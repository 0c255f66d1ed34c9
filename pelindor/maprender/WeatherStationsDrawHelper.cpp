#include "pelindor/maprender/WeatherStationsDrawHelper.h"

#include "pelindor/maprender/GeoGridCell.h"
#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherSource.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/operation/BaseOperation.h"

namespace {

constexpr const char* kSettingKey = "weatherOnMap";
constexpr const char* kSymbolNames[WeatherStationsDrawHelper::kSymbolCount] = {"meteo_d.png", "meteo_v.png",
                                                                              "meteo_m.png", "meteo_i.png"};

bool cancelled(const BaseOperation* operation)
{
    return operation && (operation->isCancelRequested() || operation->isCancelled());
}

} // namespace

WeatherStationsDrawHelper* WeatherStationsDrawHelper::sharedHelper()
{
    // Kept for the process: the worker draws through it until the end. The
    // shared weather source is made here, on the main thread, where its
    // refresh timer belongs.
    static WeatherStationsDrawHelper* const shared = [] {
        auto* helper = new WeatherStationsDrawHelper();
        helper->setWeatherSource(WeatherSource::sharedSource());
        return helper;
    }();
    return shared;
}

WeatherStationsDrawHelper::WeatherStationsDrawHelper(BaseUserDefaults* store)
    : store_(retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
{
    BaseAutoreleasePool pool;
    BaseString* key = BaseString::stringWithCString(kSettingKey);
    enabled_.store(store_->boolForKey(key));
    store_->addObserver(this, key);
    for (int i = 0; i < kSymbolCount; ++i)
        symbols_[i] = retain(BaseImage::imageWithContentsOfFile(BaseString::stringWithCString(kSymbolNames[i])));
}

WeatherStationsDrawHelper::~WeatherStationsDrawHelper()
{
    for (BaseImage* image : symbols_)
        release(image);
    release(source_);
    release(store_);
}

void WeatherStationsDrawHelper::setWeatherSource(WeatherSource* source)
{
    std::lock_guard<std::mutex> guard(sourceLock_);
    setRetained(source_, source);
}

WeatherSource* WeatherStationsDrawHelper::weatherSource()
{
    std::lock_guard<std::mutex> guard(sourceLock_);
    return autorelease(retain(source_));
}

int WeatherStationsDrawHelper::weatherStateForStation(BaseString* stationId)
{
    WeatherSource* source = weatherSource();
    WeatherObject* report = source ? source->getWeatherObject(stationId) : nullptr;
    const int state = report ? report->getWeatherState() : 0;
    return state >= 0 && state < kSymbolCount ? state : 0;
}

void WeatherStationsDrawHelper::didChangeValueForKey(BaseString* key, BaseObject*, int, BaseObject*)
{
    BaseAutoreleasePool pool;
    if (!BaseObject::areEqual(key, BaseString::stringWithCString(kSettingKey)))
        return;
    enabled_.store(store_->boolForKey(key));
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString("STATIONS_CACHE_DID_UPDATE_NOTIFICATION"),
                                           nullptr, this, 0);
}

void WeatherStationsDrawHelper::drawInContext(GeoGridCell* cell, CGContextRef context, BaseOperation* operation)
{
    if (!enabled_.load() || !cell || !context || !(cell->scale() > 6))
        return;
    for (BaseArray::ConstIterator it(cell->weatherStations()); it && !cancelled(operation); it.next()) {
        BaseAutoreleasePool pool;
        auto* station = dynamic_cast<BaseDictionary*>(it.object());
        if (!station)
            continue;
        BaseImage* image = symbols_[weatherStateForStation(station->stringForCStringKey("waypoint_id", nullptr))];
        if (!image)
            continue;
        const BasePoint point = cell->pointForLatLon(station->doubleForCStringKey("waypoint_latitude", 0),
                                                     station->doubleForCStringKey("waypoint_longitude", 0));
        image->drawInRect(point.x - 16, point.y - 16, 32, 32, context);
    }
}
