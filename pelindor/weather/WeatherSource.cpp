#include "pelindor/weather/WeatherSource.h"

#include <cmath>

#include "pelindor/weather/WeatherObject.h"
#include "pelindor/weather/WeatherStationsCache.h"
#include "pelindor/weather/WeatherStationsLoader.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/PlatformClock.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/http/HTTPRequestWeb.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/storage/StoragePaths.h"
#include "qlx/timer/BaseTimer.h"

BaseString kStationsCacheDidUpdateNotification("STATIONS_CACHE_DID_UPDATE_NOTIFICATION"_lit);

namespace {

constexpr const char* kArea = "pelindor.weather";

BaseString* firstText(const BaseDictionary* entry, const char* key)
{
    auto* texts = dynamic_cast<BaseArray*>(entry->objectForCStringKey(key));
    return texts ? dynamic_cast<BaseString*>(texts->firstObject()) : nullptr;
}

class BusyScope {
public:
    explicit BusyScope(std::atomic<int>& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;

private:
    std::atomic<int>& busy_;
};

} // namespace

WeatherSource* WeatherSource::sharedSource()
{
    static WeatherSource* source = [] {
        BaseAutoreleasePool pool;
        return new WeatherSource(StoragePaths::documentsPath(), BaseString::stringWithCString(kDefaultBaseURL),
                                 kAuthenticatorPrefix, WeatherStationsCache::sharedCache());
    }();
    return source;
}

WeatherSource::WeatherSource(BaseString* documentsFolder, BaseString* baseURL, const char* authenticatorPrefix,
                             WeatherStationsCache* cache)
    : BaseThread(true), stations_(new BaseDictionary()), reports_(new BaseDictionary()), favourites_(new BaseArray()),
      documentsFolder_(documentsFolder ? documentsFolder->copy(0) : nullptr), baseURL_(baseURL->copy(0)),
      authenticatorPrefix_(new BaseString(authenticatorPrefix)), cache_(retain(cache))
{
    BaseAutoreleasePool pool;
    timer_ = new BaseTimer(kRefreshInterval, this, &WeatherSource::onTimer);
    // Without a documents folder (the storage paths not set yet) the reports
    // live in memory only.
    if (documentsFolder_)
        setPath(documentsFolder_->stringByAppendingPathComponent("WeatherStationsCache.json"));
    // Without a reports file the favourites are read all the same, so that
    // the next save does not write an empty list over them.
    if (!documentsFolder_ || !load())
        readFavourites();
}

WeatherSource::~WeatherSource()
{
    release(timer_);
    release(stations_);
    release(reports_);
    release(favourites_);
    release(pending_);
    release(documentsFolder_);
    release(baseURL_);
    release(authenticatorPrefix_);
    release(cache_);
}

const char* WeatherSource::className() const { return "WeatherSource"; }

void WeatherSource::setBaseURL(BaseString* baseURL)
{
    BaseCollectionLocker locker(this);
    BaseString* copy = baseURL->copy(0);
    release(baseURL_);
    baseURL_ = copy;
}

BaseString* WeatherSource::favouritesPath() const
{
    return documentsFolder_ ? documentsFolder_->stringByAppendingPathComponent("WeatherStations.json") : nullptr;
}

// ---- document -------------------------------------------------------------------------

void WeatherSource::readFavourites()
{
    BaseCollectionLocker locker(this);
    favourites_->removeAllObjects();
    favouritesChanged_ = false;
    BaseString* path = favouritesPath();
    if (!path)
        return;
    auto* stored = dynamic_cast<BaseArray*>(BaseObject::objectWithContentsOfFile(path, nullptr));
    if (stored) {
        for (BaseArray::ConstIterator it(stored); it; it.next())
            if (dynamic_cast<BaseString*>(it.object()))
                favourites_->addObject(it.object());
    } else if (BaseBuffer* bytes = new (0) BaseBuffer(); bytes->readFile(path)) {
        // Kept as it is until the user changes the list.
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "%s is not a list of stations",
                                  path->cString());
    }
}

void WeatherSource::didLoad()
{
    readFavourites();
    BaseCollectionLocker locker(this);
    for (BaseDictionary::ConstIterator it(content()); it; it.next()) {
        auto* stored = dynamic_cast<BaseDictionary*>(it.object());
        if (!stored)
            continue;
        auto* report = new WeatherObject();
        report->setStationId(it.key());
        report->fromDictionary(stored);
        if (report->isValid())
            reports_->setObjectForKey(report, it.key());
        release(report);
    }
}

void WeatherSource::willSave()
{
    BaseCollectionLocker locker(this);
    if (favouritesChanged_ && favouritesPath()) {
        if (favourites_->writeToFile(favouritesPath(), BaseFormatJSON))
            favouritesChanged_ = false;
        else
            Diagnostics::reportFormat(Diagnostics::Level::error, kArea, "The favourite stations cannot be saved in %s",
                                      favouritesPath()->cString());
    }
    content()->removeAllObjects();
    for (BaseDictionary::ConstIterator it(reports_); it; it.next()) {
        auto* report = static_cast<WeatherObject*>(it.object());
        if (report->isValid())
            content()->setObjectForKey(report->toDictionary(), it.key());
    }
}

// ---- favourites ------------------------------------------------------------------------

BaseArray* WeatherSource::favouriteStations()
{
    BaseCollectionLocker locker(this);
    return autorelease(favourites_->copy(1));
}

int WeatherSource::addFavouritesMatching(BaseString* text)
{
    if (!text || text->length() <= 3)
        return 0;
    BaseAutoreleasePool pool;
    BaseArray* rows = cache_->loader()->searchStations(text);
    bool added = false;
    {
        BaseCollectionLocker locker(this);
        for (BaseArray::ConstIterator it(rows); it; it.next()) {
            auto* stationId = dynamic_cast<BaseString*>(
                static_cast<BaseDictionary*>(it.object())->objectForCStringKey("waypoint_id"));
            if (!stationId || favourites_->containsObject(stationId))
                continue;
            favourites_->addObject(stationId);
            added = true;
        }
        favouritesChanged_ = favouritesChanged_ || added;
    }
    if (added && !save())
        Diagnostics::report(Diagnostics::Level::error, kArea, "The weather stations cannot be saved");
    return added ? 1 : 0;
}

void WeatherSource::removeFavouriteAtIndex(uint32_t index)
{
    {
        BaseCollectionLocker locker(this);
        if (index >= favourites_->count())
            return;
        favourites_->removeObjectAtIndex(index);
        favouritesChanged_ = true;
    }
    if (!save())
        Diagnostics::report(Diagnostics::Level::error, kArea, "The weather stations cannot be saved");
}

// ---- reports ------------------------------------------------------------------------------

WeatherObject* WeatherSource::getWeatherObject(BaseString* stationId)
{
    if (!stationId)
        return nullptr;
    BaseCollectionLocker locker(this);
    return autorelease(retain(static_cast<WeatherObject*>(reports_->objectForKey(stationId))));
}

BaseDictionary* WeatherSource::reports()
{
    BaseCollectionLocker locker(this);
    return autorelease(reports_->copy(1));
}

BaseDictionary* WeatherSource::stationInfo(BaseString* stationId)
{
    if (!stationId)
        return nullptr;
    {
        BaseCollectionLocker locker(this);
        if (auto* kept = static_cast<BaseDictionary*>(stations_->objectForKey(stationId)))
            return autorelease(retain(kept));
    }
    BaseDictionary* row = cache_->loader()->stationWithIdentifier(stationId);
    if (row) {
        BaseCollectionLocker locker(this);
        stations_->setObjectForKey(row, stationId);
    }
    return row;
}

// ---- downloads ---------------------------------------------------------------------------

BaseArray* WeatherSource::stationsToReload()
{
    const double now = std::floor(PlatformClock::current().wallSeconds());
    auto* candidates = favouriteStations();
    for (BaseArray::ConstIterator it(cache_->copyItems()); it; it.next())
        if (auto* row = dynamic_cast<BaseDictionary*>(it.object()))
            if (auto* stationId = dynamic_cast<BaseString*>(row->objectForCStringKey("waypoint_id")))
                candidates->addObject(stationId);
    auto* wanted = new (0) BaseArray();
    BaseCollectionLocker locker(this);
    for (BaseArray::ConstIterator it(candidates); it; it.next()) {
        auto* stationId = static_cast<BaseString*>(it.object());
        if (wanted->containsObject(stationId))
            continue;
        auto* report = static_cast<WeatherObject*>(reports_->objectForKey(stationId));
        if (!report || report->fetchTime() + kReloadAge < now)
            wanted->addObject(stationId);
    }
    return wanted;
}

BaseString* WeatherSource::requestURLForStations(BaseArray* stationIds)
{
    auto* joined = new (0) BaseString();
    joined->appendJoined(stationIds, "-");
    BaseDate today(PlatformClock::current().wallSeconds());
    BaseString* input = BaseString::stringWithFormat("%S%02d/%02d/%04d_%S", authenticatorPrefix_, today.month(),
                                                     today.day(), today.year(), joined);
    // Ids are escaped one by one, so the hyphens between them stay.
    auto* query = new (0) BaseArray();
    for (BaseArray::ConstIterator it(stationIds); it; it.next())
        query->addObject(static_cast<BaseString*>(it.object())->stringByAddingPercentEscapes());
    auto* escapedIds = new (0) BaseString();
    escapedIds->appendJoined(query, "-");
    BaseCollectionLocker locker(this);
    return BaseString::stringWithFormat("%S/%S/find?stations=%S", baseURL_, BaseMD5::md5OfString(input), escapedIds);
}

BaseDictionary* WeatherSource::fetchReports(BaseArray* stationIds)
{
    auto* received = new (0) BaseDictionary();
    if (!stationIds || stationIds->count() == 0)
        return received;
    std::lock_guard<std::mutex> oneAtATime(downloadLock_);
    BusyScope busy(busy_);
    BaseAutoreleasePool pool;
    BaseString* url = requestURLForStations(stationIds);
    Diagnostics::reportFormat(Diagnostics::Level::debug, kArea, "QUERY : %s", url->cString());
    auto* request = new HTTPRequestWeb();
    BaseBuffer* body = request->setURL(url->cString()) ? request->get() : nullptr;
    // Decoded before the lock is taken; stored under it.
    BaseDictionary* decoded = reportsFromAnswer(body, stationIds);
    release(request);
    if (!decoded) {
        Diagnostics::reportFormat(Diagnostics::Level::warning, kArea, "The weather service gave no reports for %s",
                                  url->cString());
        return received;
    }
    received->addEntriesFromDictionary(decoded);
    BaseCollectionLocker locker(this);
    reports_->addEntriesFromDictionary(received);
    return received;
}

BaseDictionary* WeatherSource::reportsFromAnswer(BaseBuffer* body, BaseArray* stationIds)
{
    auto* answer = body && body->length() ? dynamic_cast<BaseDictionary*>(BaseObject::objectWithBuffer(body, nullptr))
                                          : nullptr;
    if (!answer)
        return nullptr;
    auto* decoded = new (0) BaseDictionary();
    for (BaseArray::ConstIterator it(stationIds); it; it.next()) {
        auto* stationId = dynamic_cast<BaseString*>(it.object());
        auto* entry = stationId ? dynamic_cast<BaseDictionary*>(answer->objectForKey(stationId)) : nullptr;
        if (!entry)
            continue;
        auto* report = new WeatherObject();
        report->setStationId(stationId);
        if (BaseString* metar = firstText(entry, "metars"))
            report->parseMetar(metar);
        if (BaseString* taf = firstText(entry, "tafs"))
            report->parseTaf(taf);
        decoded->setObjectForKey(report, stationId);
        release(report);
    }
    return decoded;
}

void WeatherSource::onTimer()
{
    BaseAutoreleasePool pool;
    BaseArray* wanted = stationsToReload();
    Diagnostics::reportFormat(Diagnostics::Level::debug, kArea, "Stations to reload %u", wanted->count());
    if (documentsFolder_ && !save())
        Diagnostics::report(Diagnostics::Level::error, kArea, "The weather reports cannot be saved");
    if (wanted->count() == 0 || isBusy())
        return;
    if (isStarted())
        stop();
    {
        BaseCollectionLocker locker(this);
        setRetained(pending_, wanted);
    }
    start();
}

void WeatherSource::run()
{
    BaseArray* pending;
    {
        BaseCollectionLocker locker(this);
        pending = pending_;
        pending_ = nullptr;
    }
    (void)fetchReports(pending);
    release(pending);
    BaseEventLoop::mainLoop()->postMessage(&kStationsCacheDidUpdateNotification, nullptr, nullptr, 0);
}
