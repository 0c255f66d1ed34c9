// WeatherStationsLoader, the read-only station database "stations.sql" of
// the resources (table `waypoints`), when there is one. Each row is a
// dictionary from column name to the column's text. Every value that comes
// from outside (a typed search, a station id) is bound, never written into
// the SQL text.
#pragma once

#include "pelindor/aerodata/MultiDatabaseLoader.h"

class AreaCache;
class BaseArray;
class BaseDictionary;
class BaseString;

class WeatherStationsLoader : public MultiDatabaseLoader {
public:
    // Opens the database; `cache` (not retained) is flushed when the
    // databases change.
    explicit WeatherStationsLoader(AreaCache* cache);
    ~WeatherStationsLoader() override;

    const char* className() const override;

    // The stations within the radius (great-circle), pool-owned.
    BaseArray* loadStationsInArea(double latitude, double longitude, double radiusNM);
    // The stations whose id begins with the text or whose name contains it,
    // the text matched literally ("%" and "_" are no wildcards), pool-owned.
    BaseArray* searchStations(BaseString* text);
    // The station's row, or null.
    BaseDictionary* stationWithIdentifier(BaseString* stationId);

    // The text with "\", "%" and "_" escaped by "\", for LIKE ... ESCAPE '\'.
    static BaseString* escapedLikeText(const BaseString* text);

protected:
    // Opens "stations.sql" when the resources hold it.
    void reloadSources() override;
    void sourcesChanged() override;

private:
    AreaCache* cache_;
};
