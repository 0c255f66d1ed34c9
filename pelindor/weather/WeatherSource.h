// WeatherSource, the current METAR and TAF of the user's favourite stations
// and of the stations around the map centre. Every 20 seconds (a timer on
// the run loop of the creating thread) it saves its document and, when some
// report is missing or older than 30 minutes, fetches those stations in one
// plain-HTTP request on a thread of its own, then posts
// "STATIONS_CACHE_DID_UPDATE_NOTIFICATION" through the event loop.
//
// Files, in the documents folder: "WeatherStationsCache.json" (the reports
// younger than 36 hours, {"<id>": {"METAR", "TAF", "TS"}}) and
// "WeatherStations.json" (the favourites, an array of ids).
//
// Threads: the reports and the favourites are read and written under the
// document's lock; readers get copies (of the dictionary, of the array) or
// a retained report, which is never changed once stored. One download runs
// at a time, whoever asks for it (the timer's thread or a screen on a
// dispatch queue): the next waits for the running one to end.
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseString.h"
#include "qlx/document/BaseDocument.h"
#include "qlx/thread/BaseThread.h"

class BaseArray;
class BaseBuffer;
class BaseDictionary;
class BaseTimer;
class WeatherObject;
class WeatherStationsCache;

extern BaseString kStationsCacheDidUpdateNotification;  // "STATIONS_CACHE_DID_UPDATE_NOTIFICATION"

class WeatherSource : public BaseDocument, public BaseThread {
public:
    static constexpr double kRefreshInterval = 20.0;
    // A report at most this old (seconds) is not fetched again.
    static constexpr double kReloadAge = 1800.0;
    // Shared with the weather service so that it recognises this
    // application's requests. It is compiled into every copy of the
    // application and travels with each request, so it is not a secret and
    // nothing relies on it to control access.
    static constexpr const char* kAuthenticatorPrefix = "PelindorWx-01";
    static constexpr const char* kDefaultBaseURL = "http://weather.pelindor.aero/weather";

    // The one source: the documents folder of the storage paths, the
    // default base URL and prefix, the shared stations cache. Created on
    // first use, on the main thread.
    static WeatherSource* sharedSource();

    // A source keeping its files in `documentsFolder` and asking the service
    // at `baseURL` (plain http, path included) with an authenticator made
    // from `authenticatorPrefix`; stations come from `cache` (retained).
    // Reads its files at once: the reports, and the favourites whether or
    // not the reports file exists. Without a folder (null) it keeps its
    // reports and favourites in memory only.
    WeatherSource(BaseString* documentsFolder, BaseString* baseURL, const char* authenticatorPrefix,
                  WeatherStationsCache* cache);
    ~WeatherSource() override;

    const char* className() const override;
    // Writes the favourites when they changed (a favourites file that could
    // not be read is kept until the user changes the list) and puts the
    // valid reports into the content.
    void willSave() override;
    // Reads the reports of the content; the favourites are read beside.
    void didLoad() override;

    void setBaseURL(BaseString* baseURL);

    // ---- favourites -----------------------------------------------------------
    // A pool-owned copy, in the user's order.
    BaseArray* favouriteStations();
    // Longer than 3 bytes: adds every station whose id begins with the text
    // or whose name contains it (the text taken literally), saves, and 1
    // when one was added; else 0.
    int addFavouritesMatching(BaseString* text);
    // Removes and saves; nothing for an index past the end.
    void removeFavouriteAtIndex(uint32_t index);

    // ---- reports --------------------------------------------------------------
    // Retained and autoreleased; null when the station has none.
    WeatherObject* getWeatherObject(BaseString* stationId);
    // A pool-owned copy of the reports by station id.
    BaseDictionary* reports();
    // The station's record (column name -> text) from the stations
    // database, kept once read; null for null or an unknown id.
    BaseDictionary* stationInfo(BaseString* stationId);

    // ---- downloads ------------------------------------------------------------
    // Favourites first, then the cache's stations; each id once, when it has
    // no report or one older than kReloadAge. Pool-owned.
    BaseArray* stationsToReload();
    // One GET for the ids; the reports received by id (pool-owned), each
    // also stored in place of the station's earlier one. Waits while
    // another download runs. A broken answer changes nothing and gives an
    // empty dictionary.
    BaseDictionary* fetchReports(BaseArray* stationIds);
    // The reports of the ids that an answer body ({"<id>": {"metars":
    // [text], "tafs": [text]}}) holds, decoded, by id (pool-owned); null for
    // a body that is empty or no JSON object. Entries that are no object,
    // and ids the answer lacks, give no report.
    static BaseDictionary* reportsFromAnswer(BaseBuffer* body, BaseArray* stationIds);
    // "<base URL>/<authenticator>/find?stations=<ids joined by '-'>".
    BaseString* requestURLForStations(BaseArray* stationIds);
    // The timer's tick: save, then start a download of the stale stations
    // unless one is running.
    void onTimer();
    // A download is running.
    bool isBusy() const { return busy_.load() > 0; }

protected:
    void run() override;

private:
    void readFavourites();
    BaseString* favouritesPath() const;
    void storeReport(WeatherObject* report, BaseDictionary* received);

    BaseDictionary* stations_;
    BaseDictionary* reports_;
    BaseArray* favourites_;
    BaseArray* pending_ = nullptr;
    BaseString* documentsFolder_;
    BaseString* baseURL_;
    BaseString* authenticatorPrefix_;
    WeatherStationsCache* cache_;
    BaseTimer* timer_ = nullptr;
    std::atomic<int> busy_ {0};
    // The favourites differ from their file (or the file is missing).
    bool favouritesChanged_ = false;
    // Held for the whole of a download.
    std::mutex downloadLock_;
};
