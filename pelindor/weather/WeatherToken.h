// WeatherToken, one decoded group of a METAR or TAF: its kind, the group as
// received, a plain-English text and, for clouds and visibility, the number
// the station's weather state is computed from.
//
// The recognisers each take one blank-separated group and give a new
// pool-owned token, or null when the group is not of their kind. Those that
// build dates take the current time (seconds since 1970, UTC) as an
// argument, so the month and year a report's day refers to are the caller's.
//
// A group the report marks as not measured ("////", "BKN///", "Q////",
// "/////KT") gives a token whose text says so and which carries no value:
// it never counts towards a ceiling or a visibility.
//
// The phenomenon code tables are constant and shared by every thread.
#pragma once

#include <string_view>

#include "qlx/core/BaseObject.h"

class BaseDate;
class BaseDictionary;
class BaseString;

class WeatherToken : public BaseObject {
public:
    enum Kind : int {
        Unknown = 0,
        Station = 1,
        Time = 2,
        Validity = 3,
        Wind = 4,
        Clouds = 5,
        Weather = 6,
        Visibility = 7,
        RunwayVisualRange = 8,
        Temperature = 9,
        MaxTemperature = 10,
        MinTemperature = 11,
        QNH = 12,
        Trend = 13,
        Remark = 14,
        RunwayState = 15,
    };

    WeatherToken(int kind, const BaseString* source, const BaseString* text);
    ~WeatherToken() override;

    WeatherToken(const WeatherToken&) = delete;

    // A new pool-owned token: no date, value 0, no value carried.
    static WeatherToken* create(int kind, const BaseString* source, const BaseString* text);

    // ---- recognisers ----------------------------------------------------------
    static WeatherToken* parseStation(std::string_view group);
    // A station named by its place in the report (the group after the report
    // type): four letters or digits, the first a letter.
    static WeatherToken* parseStationIdentifier(std::string_view group);
    static WeatherToken* parseTime(std::string_view group, double now);
    // Null without a reference date (the report's day-hour-minute group).
    static WeatherToken* parseValidity(std::string_view group, const BaseDate* reference, double now);
    static WeatherToken* parseTrend(std::string_view group);
    // An intensity or proximity prefix ("+", "-", "VC") and whole codes of
    // the phenomenon tables, "NSW", or a wind shear group ("WS...").
    static WeatherToken* parseWeather(std::string_view group);
    static WeatherToken* parseClouds(std::string_view group);
    static WeatherToken* parseWind(std::string_view group);
    static WeatherToken* parseVisibility(std::string_view group);
    // A runway closed by snow ("R21/SNOCLO", or "R/SNOCLO" for the whole
    // aerodrome): a state, which carries no visibility.
    static WeatherToken* parseRunwayState(std::string_view group);
    // "R" + runway + "/" + range; never a runway state group.
    static WeatherToken* parseRunwayVisualRange(std::string_view group);
    static WeatherToken* parseTemperature(std::string_view group);
    static WeatherToken* parseExtremeTemperature(std::string_view group, double now);
    static WeatherToken* parseQNH(std::string_view group);

    // ---- fields -------------------------------------------------------------
    int kind() const { return kind_; }
    BaseString* source() const { return source_; }
    BaseString* text() const { return text_; }
    // The day-hour-minute of a Time token, else null.
    BaseDate* date() const { return date_; }
    // Clouds: ceiling in feet, 5000 or -1; Visibility: metres; else 0.
    int value() const { return value_; }
    // Whether value() is a measurement (false for a group not measured and
    // for the kinds that carry none).
    bool hasValue() const { return hasValue_; }
    void setValue(int value);
    void setDate(BaseDate* date);

    // ---- texts --------------------------------------------------------------
    static const char* typeNameForKind(int kind);
    BaseString* typeName() const;
    // The text alone for a Trend; else "<type name>: <text>".
    BaseString* textLine() const;
    // The list item of the decoded page, its text escaped for HTML.
    BaseString* htmlItem() const;
    // {"type": type name, "description": text}, pool-owned.
    BaseDictionary* toDictionary() const;

    const char* className() const override;
    // textLine.
    BaseString* toString(uint32_t formatWord) const override;

private:
    const int kind_;
    BaseString* source_;
    BaseString* text_;
    BaseDate* date_ = nullptr;
    int value_ = 0;
    bool hasValue_ = false;
};
