#pragma once

#include "qlx/core/BaseObject.h"

class AirspacesCache;
class BaseArray;
class BaseDictionary;
class BaseString;
class ElevationVector;

// Where a leg crosses the airspaces of its own airspace cache: per crossing a
// band, the airspace item's entries plus where along the leg it begins and
// ends ("slon", "slat", "startFactor", "elon", "elat", "endFactor") and its
// limits in metres above sea level, a number ("topAlt", "bottomAlt") or, for
// a limit above the ground, one per step following the terrain
// ("topSamples", "bottomSamples").
class ElevationAirspacesSampler : public BaseObject {
public:
    // The crossing walk runs from kWalkStart in steps of kWalkStep while below
    // kWalkEnd, so a leg that begins or ends inside an airspace shows it
    // reaching past that end.
    static constexpr double kWalkStart = -0.15;
    static constexpr double kWalkEnd = 1.15;
    static constexpr double kWalkStep = 1.0 / 1024.0;
    // Where a band still open at the end of the walk is said to end.
    static constexpr double kOpenEnd = 1.1;

    // Retains the cache.
    explicit ElevationAirspacesSampler(AirspacesCache* cache);
    ~ElevationAirspacesSampler() override;
    ElevationAirspacesSampler(const ElevationAirspacesSampler&) = delete;

    // Retains the terrain profile of the same leg (null: no bands).
    void setElevationVector(ElevationVector* vector);
    // Degrees; a change drops the bands.
    void setEndpoints(double startLongitude, double startLatitude, double endLongitude, double endLatitude);
    // Every band of the leg, in item order; computed once per leg.
    BaseArray* bands();
    // The bands of one airspace item, in order along the leg; pool-owned.
    // An item without both limit texts gives none (and says so).
    BaseArray* bandsForAirspace(BaseDictionary* item);

    // A limit text in metres: "FL n" is n × 30.48 above sea level; otherwise
    // the leading number is feet, above the ground when the text ends with
    // "sfc", "agl", "gnd" or "grd" (any case). Only finite decimal numbers
    // count: a text without one (or with "inf", "nan" or a hexadecimal form)
    // reads as 0.
    static double altitudeFromText(const BaseString* text, bool* groundRelative);
    static double altitudeFromText(const char* text, bool* groundRelative);

    AirspacesCache* airspacesCache() const { return cache_; }

private:
    double startLongitude_ = 0, startLatitude_ = 0, endLongitude_ = 0, endLatitude_ = 0;
    BaseArray* bands_ = nullptr;
    AirspacesCache* cache_;
    ElevationVector* vector_ = nullptr;
};
