#pragma once

#include <array>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

class WeatherSource;
class WeatherStationsCache;

// How the moving map and its popups reach the weather: the station symbol of
// each weather state, the stations around the map centre from the weather
// stations cache, and a download of the stale reports in the background.
// Main thread only; the download runs on a global dispatch queue and comes
// back to the main queue to save and clear requestInProgress.
class WeatherSourceObjc : public NSObject {
public:
    using Symbols = std::array<Ref<UIImage>, 4>;

    // The installed source, else the one over the shared weather source and
    // stations cache, made on first use.
    static WeatherSourceObjc* sharedSource();
    // Null goes back to the shared one. The source outlives its users; tests
    // install theirs so that no weather service is asked.
    static void setSharedSource(WeatherSourceObjc* source);

    // Over `source` and `cache`, which must outlive it. Loads the four symbols.
    WeatherSourceObjc(WeatherSource* source, WeatherStationsCache* cache);

    // By weather state 0 to 3: "meteo_d.png", "meteo_v.png", "meteo_m.png",
    // "meteo_i.png" (an image missing from the resources stays nil).
    const Symbols& getWeatherSymbols() const noexcept { return weatherSymbols_; }
    // The weather state of the station's report, 0 without one.
    int getWeatherStateByID(const NSString* stationId) const;
    // The symbol of that state; nil for a state outside 0 to 3.
    UIImage* getWeatherSymbolByID(const NSString* stationId) const;

    // The cache's area: centre in degrees, radius in NM.
    virtual void updateWithCenterAtLat(double latitude, double longitude, double radiusNM);
    // The station records of the cache as dictionaries; empty while it loads.
    virtual Ref<NSArray> getNearbyStations() const;
    void clearNearbyStations();
    void setCacheRadius(double radiusNM);

    // Fetches the stale stations unless there are none or a fetch of this
    // bridge is still running. The argument is not used.
    void refreshStationsDataIfNeeded(NSObject* sender);
    bool requestInProgress() const noexcept { return requestInProgress_; }

private:
    WeatherSource* const source_;
    WeatherStationsCache* const cache_;
    Symbols weatherSymbols_;
    bool requestInProgress_ = false;
};
