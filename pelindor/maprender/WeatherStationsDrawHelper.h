// WeatherStationsDrawHelper: draws a weather symbol at each weather station of
// a cell on the render worker, in cell-image coordinates, by the state of
// the station's report (0 none, 1 to 3 worsening). It follows "weatherOnMap"
// and makes the grid redraw its cells when the setting changes.
//
// The reports come from a weather source handed to the helper (the shared
// helper reads the shared source); without one every station shows the
// no-report symbol.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/graphics/CGContext.h"
#include "qlx/core/BaseObject.h"

class BaseImage;
class BaseOperation;
class BaseUserDefaults;
class GeoGridCell;
class WeatherSource;

class WeatherStationsDrawHelper : public BaseObject {
public:
    static constexpr int kSymbolCount = 4;

    // Made on first use (on the main thread), on the process's settings store
    // and the shared weather source, kept for the process.
    static WeatherStationsDrawHelper* sharedHelper();

    // A helper of its own on `store` (null: the process's store).
    explicit WeatherStationsDrawHelper(BaseUserDefaults* store = nullptr);
    ~WeatherStationsDrawHelper() override;
    WeatherStationsDrawHelper(const WeatherStationsDrawHelper&) = delete;
    WeatherStationsDrawHelper& operator=(const WeatherStationsDrawHelper&) = delete;

    // The drawing pass: only with the setting on and a cell scale above 6;
    // stops before the next station once the render is cancelled.
    virtual void drawInContext(GeoGridCell* cell, CGContextRef context, BaseOperation* operation);
    // The weather source of the reports (retained; null for none).
    void setWeatherSource(WeatherSource* source);
    // Pool-owned; null for none.
    WeatherSource* weatherSource();
    // The state of the station's report: 0 for none or for a state of 4 or more.
    virtual int weatherStateForStation(BaseString* stationId);
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;

    bool enabled() const { return enabled_.load(); }
    // The symbol of a state (borrowed; null when its picture is missing).
    BaseImage* symbol(int state) const { return state >= 0 && state < kSymbolCount ? symbols_[state] : nullptr; }

private:
    BaseUserDefaults* store_;
    BaseImage* symbols_[kSymbolCount] = {};
    std::atomic<bool> enabled_ {false};
    std::mutex sourceLock_;
    WeatherSource* source_ = nullptr;
};
