// Route, the route document: one route as an ordered list of waypoint
// dictionaries with its wind data, loaded from a navigation plan (".nav") or
// a GPX 1.1 file and saved as GPX. The content is a GPX tree (GPXDocument);
// the route is the first entry of its "routes". Companion files beside the
// document's file: ".wind" (the wind data, written here) and ".freq" (the
// frequencies, only read).
//
// Saving a route loaded from a ".nav" writes the ".gpx" beside it and keeps
// the ".nav", which the plan list still reads. Elevations are written as
// "ele" (both "ele" and "geoidheight" are read, "ele" winning).
#pragma once

#include <cstdint>

#include "qlx/document/BaseDocument.h"

class BaseArray;
class BaseDictionary;
class BaseString;
class BaseUserDefaults;

class Route : public BaseDocument {
public:
    // Posted on the base library's centre when "trkMagnetic" changes.
    static constexpr char kRouteDidChangeNotification[] = "route_did_change";
    static constexpr char kTrackMagneticKey[] = "trkMagnetic";
    // The maker's address written as the author link of an imported plan.
    static constexpr char kMakerAddress[] = "https://pelindor.invalid/";

    // Empty, dirty, wind mode 0; observes "trkMagnetic" of the settings store
    // (the shared one when none is given).
    explicit Route(BaseUserDefaults* store = nullptr);
    ~Route() override;
    Route(const Route&) = delete;

    const char* className() const override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    // By the file's extension: ".nav" through the plan conversion, ".gpx"
    // through GPXDocument; any other extension or an unreadable file loads an
    // empty route and fails. The companion files are read too.
    [[nodiscard]] bool loadContent() override;
    // Only when dirty: the route as GPX (a ".nav" path becomes ".gpx"), then
    // the wind file; when clean, only the wind file.
    [[nodiscard]] bool saveContent(uint32_t formatWord) override;

    uint32_t waypointCount() const;
    BaseArray* waypoints() const { return waypoints_; }
    // The identifier of the first airfield (types 1, 4, 5, 6, 7) with a
    // four-letter identifier; strict: only the first waypoint counts. Null when none.
    BaseString* departureAerodrome(bool strict) const;
    // The same from the last waypoint backwards.
    BaseString* destinationAerodrome(bool strict) const;
    // The identifiers joined by single spaces (pool-owned).
    BaseString* waypointIdentifiersString() const;

    // Stores the value at "extensions.user_defined_cruise_speed"; with saveNow
    // marks the document dirty and saves it (the save's result, else true).
    bool setUserDefinedCruiseSpeed(BaseObject* value, bool saveNow);
    // Writes the ".wind" file; nothing (and true) for a negative wind mode.
    [[nodiscard]] bool saveWind();

    // The conversions between GPX points and route waypoints (pool-owned).
    BaseDictionary* waypointFromGpxPoint(const BaseDictionary* point);
    static BaseDictionary* gpxPointFromWaypoint(const BaseDictionary* waypoint);
    // Fills the content from a navigation plan dictionary.
    void importNavigationPlan(const BaseDictionary* plan);

    bool magneticTracks() const { return magneticTracks_; }
    int windMode() const { return windMode_; }
    BaseDictionary* globalWind() const { return globalWind_; }
    BaseArray* legWinds() const { return legWinds_; }
    double windTimestamp() const { return windTimestamp_; }
    BaseArray* frequencies() const { return frequencies_; }

private:
    class SettingsObserver;

    // The path of a companion file: the document's path without its extension, then this one.
    BaseString* companionPath(const char* extension) const;
    // Adds zero wind entries or removes surplus ones from the end.
    void fitLegWinds();
    BaseDictionary* typeTable();
    const BaseDictionary* routeAt(uint32_t index) const;
    BaseString* aerodrome(bool strict, bool fromEnd) const;
    void readWindFile(BaseObject* wind);

    BaseUserDefaults* store_;
    SettingsObserver* observer_;
    BaseArray* waypoints_;
    bool magneticTracks_ = false;
    int windMode_ = 0;
    BaseDictionary* globalWind_;
    BaseArray* legWinds_;
    double windTimestamp_ = 0;
    BaseArray* frequencies_;
    BaseDictionary* typeTable_ = nullptr;
};
