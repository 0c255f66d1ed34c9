// WeatherObject, the report of one station: its METAR and TAF texts, the
// tokens decoded from them, the time it was fetched and the weather state
// (0 no METAR tokens, 1 good, 2 marginal, 3 poor) the map and the list show.
//
// Decoding happens once per text, when it is set; after that a report is
// only read, so one object may be shared between threads once it has been
// handed out (the weather state is computed once, atomically cached).
#pragma once

#include <atomic>
#include <initializer_list>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDate;
class BaseDictionary;
class BaseString;
class WeatherToken;

class WeatherObject : public BaseObject {
public:
    // A stored report older than this (36 hours) is no longer saved.
    static constexpr double kValiditySeconds = 129600.0;

    // Fetched now (the platform clock, microseconds).
    WeatherObject();
    ~WeatherObject() override;

    WeatherObject(const WeatherObject&) = delete;

    // ---- decoding -----------------------------------------------------------
    // Keeps the text without its line feeds and tabs and replaces the METAR
    // (or TAF) tokens with those decoded from it, dates in the current UTC
    // month. A text of fewer than four groups gives no tokens.
    void parseMetar(const BaseString* text);
    void parseTaf(const BaseString* text);
    // 0 for null; else appends to the list being decoded and 1.
    int addToken(WeatherToken* token);

    // ---- fields -------------------------------------------------------------
    void setStationId(BaseString* stationId);
    BaseString* stationId() const { return stationId_; }
    BaseString* metarText() const { return metarText_; }
    BaseString* tafText() const { return tafText_; }
    double fetchTime() const { return fetchTime_; }
    void setFetchTime(double seconds) { fetchTime_ = seconds; }
    BaseArray* metarTokens() const { return metarTokens_; }
    BaseArray* tafTokens() const { return tafTokens_; }

    // ---- state --------------------------------------------------------------
    // Younger than 36 hours by the platform clock.
    bool isValid() const;
    int getWeatherState() const;
    // The smallest measured Clouds (Visibility) value of the METAR, 5000
    // when there is none.
    int lowestCeiling() const;
    int lowestVisibility() const;

    // ---- stored form --------------------------------------------------------
    // {"METAR", "TAF", "TS"} as the cache document keeps it, pool-owned.
    BaseDictionary* toDictionary() const;
    // "TS" (-1 when absent) and the texts, decoded.
    void fromDictionary(const BaseDictionary* dictionary);

    // ---- texts --------------------------------------------------------------
    // {"stationID", "currentWeather", "forecastWeather"}, pool-owned.
    BaseDictionary* decodedDictionary() const;
    // The decoded and the raw page; every text from a report is escaped.
    BaseString* htmlReport() const;
    BaseString* rawHtmlReport() const;
    // The cells of the list, from the METAR tokens; empty when none.
    BaseString* timeText() const;
    BaseString* windText() const;
    BaseString* qnhText() const;
    BaseString* temperatureText() const;
    BaseString* conditionsText() const;

    const char* className() const override;
    // decodedDictionary in the requested format.
    BaseString* toString(uint32_t formatWord) const override;

private:
    enum class Target { metar, taf };

    void parse(const BaseString* text, Target target);
    BaseString* joinedTexts(std::initializer_list<int> kinds, const char* separator) const;
    int lowestValue(int kind) const;

    BaseString* stationId_ = nullptr;
    BaseString* metarText_ = nullptr;
    BaseString* tafText_ = nullptr;
    double fetchTime_;
    BaseArray* metarTokens_;
    BaseArray* tafTokens_;
    mutable std::atomic<int> weatherState_ {-1};
    Target target_ = Target::metar;
};
