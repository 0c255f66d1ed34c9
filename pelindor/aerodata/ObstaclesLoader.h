// ObstaclesLoader: every installed obstacle database, searched around a
// position through the Morton tables at the detail level of the map scale,
// with the exact distance checked inside SQLite. Rows become obstacle
// dictionaries ("type", "has_light", "msl", "ground", "poly", the bounding
// box "min_lat" ... "max_lon", "id"), sorted for drawing.
//
// Obstacles whose top lies far enough below the aircraft are dropped: the
// margin is the setting "obstaclesAircraftMaxAltDelta" (feet), never less
// than kMinimumAltitudeMargin, so an unset setting cannot hide an obstacle
// just below the aircraft.
#pragma once

#include <atomic>
#include <cstdint>

#include "pelindor/aerodata/MultiDatabaseLoader.h"

class BaseArray;
class BaseBuffer;
class BaseDate;
class BaseDictionary;
class BaseUserDefaults;
class ObstaclesCache;

class ObstaclesLoader : public MultiDatabaseLoader {
public:
    // Feet: obstacles less than this far below the aircraft always stay.
    static constexpr double kMinimumAltitudeMargin = 1000.0;
    // Metres: a search radius beyond this returns nothing.
    static constexpr double kMaximumSearchRadius = 5000000.0;

    // Opens the databases of StoragePaths::obstacleDatabaseFiles and follows
    // the two altitude settings of `store` (the shared settings when null).
    // The store holds the loader while it observes: stopObservingSettings
    // lets it go.
    explicit ObstaclesLoader(ObstaclesCache* owner, BaseUserDefaults* store = nullptr);
    ~ObstaclesLoader() override;

    ObstaclesLoader(const ObstaclesLoader&) = delete;

    const char* className() const override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    void stopObservingSettings();

    // The first database's "bake" timestamp, pool-owned; null without a
    // database or when it has no date.
    BaseDate* databaseDate();
    // Rows [type, elevation, height, geometry, id] of every database, within
    // the radius of the position; pool-owned.
    BaseArray* queryObstacles(double latitude, double longitude, double radiusNM, double mapScale);
    // The obstacle dictionaries of the rows that are not too far below the
    // aircraft, more points first, then by id; pool-owned.
    BaseArray* decrypt(BaseArray* rows) const;
    // Replaces "info" (Base64 of a masked blob of a serialised dictionary) by
    // the entries of that dictionary; an undecodable "info" is dropped.
    static void expandInfo(BaseDictionary* obstacle);

    // The detail level of a map scale, within the database's level range.
    static int levelForScale(double mapScale, int minimumLevel, int maximumLevel);
    // The obstacle dictionary of one row, pool-owned; null for a row of
    // another shape.
    static BaseDictionary* obstacleForRow(BaseArray* row);
    // Appends the 20-byte points of the geometry (masked or not) to `poly`
    // as {"lat", "lon", "msl"} and sets the bounding box in `obstacle`.
    static void readGeometry(const BaseBuffer* geometry, BaseArray* poly, BaseDictionary* obstacle);

    double aircraftAltitude() const { return aircraftAltitude_.load(); }
    // The margin in effect (feet).
    double altitudeMargin() const;

protected:
    void reloadSources() override;
    void sourcesChanged() override;

private:
    ObstaclesCache* owner_;
    BaseUserDefaults* store_;
    bool observing_ = false;
    std::atomic<double> aircraftAltitude_ {0};
    std::atomic<double> maximumAltitudeDelta_ {0};
};
