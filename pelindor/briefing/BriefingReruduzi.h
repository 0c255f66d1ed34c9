// BriefingReruduzi, a pre-flight briefing: the request (validity period,
// aerodromes and FIRs, message types, an area or a corridor around a route),
// its checks with the reason in words, the call "getPIBSMART" of the online
// service "reruduzi", and the answer kept as a ".plbr" JSON document in the
// briefings folder, named after the request date. Saving hands the answer's
// NOTAMs to the NOTAM store and posts "BreifingsListDidChange" (spelled so)
// through the event loop.
//
// The request blocks on the network and runs off the main thread; the rest
// runs on the main thread (or on the thread that re-saves a synchronised
// document). "Now" is BaseDate::currentTime, which tests replace.
#pragma once

#include <memory>

#include "qlx/document/BaseDocument.h"

class BaseArray;
class BaseDate;
class BaseDictionary;
class BasePolygon;
class BaseString;
class BriefingAirspaces;
class LoaderBriefingAirspaces;
class NotamsDatabase;
class OnlineServicesDiscovery;
class Route;
class WaypointsLoader;

class BriefingReruduzi : public BaseDocument {
public:
    static constexpr const char* kListDidChangeNotification = "BreifingsListDidChange";
    static constexpr const char* kServiceName = "reruduzi";
    static constexpr const char* kMethodName = "getPIBSMART";
    static constexpr const char* kExtension = "plbr";
    // More indicators than this make a request too big.
    static constexpr unsigned kMaximumIndicators = 100;
    // A start this far in the past (seconds) is still accepted.
    static constexpr double kStartTolerance = 300;

    enum Mode { kAerodromes = 0, kArea = 1, kRoute = 2 };

    // Valid from now for a day, mode 0, every message type, a 5 NM corridor.
    BriefingReruduzi();
    ~BriefingReruduzi() override;
    BriefingReruduzi(const BriefingReruduzi&) = delete;
    BriefingReruduzi& operator=(const BriefingReruduzi&) = delete;

    const char* className() const override;

    // ---- where the briefing looks things up (borrowed; must outlive it) --------------
    // The online-services client (default: the shared one).
    void setServices(OnlineServicesDiscovery* services) { services_ = services; }
    // The NOTAM store saving fills (default: the shared one).
    void setNotamsStore(NotamsDatabase* store) { notams_ = store; }
    // The aerodromes of areas and corridors, and their names (default: the
    // shared waypoint cache's loader).
    void setWaypointsLoader(WaypointsLoader* loader) { waypoints_ = loader; }
    // The FIRs of areas and corridors, and their names (default: the open
    // airspace databases, through a loader of the briefing's own).
    void setAirspaces(BriefingAirspaces* airspaces) { airspaces_ = airspaces; }

    // ---- the request ----------------------------------------------------------------
    void setPeriod(BaseDate* start, BaseDate* end);
    void setDeparture(BaseString* indicator);
    void setDestination(BaseString* indicator);
    // Points are (longitude, latitude).
    void setArea(BasePolygon* area);
    // Stores the route and the corridor's half-width (NM); a route builds the
    // corridor and replaces departure and destination with its first and last
    // aerodromes.
    void setRoute(Route* route, double halfWidth);
    // Empties the FIRs (typed ones too) and the found aerodromes, then fills
    // them from the area (mode 1) or the corridor (mode 2); too many
    // indicators raise an alert.
    void setMode(int mode);
    void setMessageTypes(bool notam, bool ashtam, bool snowtam);

    BaseDate* startDate() const { return start_; }
    BaseDate* endDate() const { return end_; }
    BaseDate* requestDate() const { return requestDate_; }
    int mode() const { return mode_; }
    BaseString* departure() const { return departure_; }
    BaseString* destination() const { return destination_; }
    // The live arrays, which the request screen edits in place.
    BaseArray* alternates() const { return alternates_; }
    BaseArray* firs() const { return firs_; }
    BaseArray* foundAerodromes() const { return foundAerodromes_; }
    bool requestNotam() const { return requestNotam_; }
    bool requestAshtam() const { return requestAshtam_; }
    bool requestSnowtam() const { return requestSnowtam_; }
    Route* route() const { return route_; }
    BasePolygon* area() const { return area_; }
    BasePolygon* corridor() const { return corridor_; }
    BaseDictionary* answer() const { return answer_; }

    // Departure, destination, alternates, FIRs and found aerodromes, each
    // indicator once, empty and invalid ones included. Pool-owned.
    BaseArray* locationIndicators() const;
    // The aerodrome's or FIR's name, or null; names found are cached.
    BaseString* nameForIdentifier(BaseString* indicator, bool fir);
    // True when a request may be sent; otherwise shows the "Check
    // parameters" alert with the first reason and returns false.
    bool checkParameters();
    // Sends the request (blocking): true when a dictionary came back, which
    // becomes the answer. The request date is set whatever the outcome.
    bool requestSmartBriefing();
    // Writes the document in the briefings folder and stores its NOTAMs;
    // false without a request date or an answer, or when writing fails.
    bool saveBriefing();

    // ---- texts of a stored briefing --------------------------------------------------
    BaseString* title();
    BaseString* descriptionText();
    BaseString* requestDateText();

    // ---- the pieces, for their own tests ----------------------------------------------
    // The rectangle around the leg A -> B, `halfWidth` NM beyond each end and
    // to each side; closed, points (longitude, latitude). Pool-owned.
    static BasePolygon* legCorridor(double latitudeA, double longitudeA, double latitudeB, double longitudeB,
                                    double halfWidth);
    // The document's file name for a request date.
    static BaseString* fileNameForDate(const BaseDate* date);
    // The reason the parameters are refused, or null when they may be sent.
    const char* refusalReason() const;
    // The argument array of "getPIBSMART". Pool-owned.
    BaseArray* requestArguments() const;

protected:
    void willSave() override;
    void didSave() override;
    void didLoad() override;

private:
    // Adds the polygon's FIRs and aerodromes to the lists.
    void findLocations(BasePolygon* polygon);
    BriefingAirspaces* airspaces();
    WaypointsLoader* waypointsLoader();

    BaseDate* start_;
    BaseDate* end_;
    BaseDate* requestDate_ = nullptr;
    int mode_ = kAerodromes;
    BaseString* departure_ = nullptr;
    BaseString* destination_ = nullptr;
    BaseArray* alternates_;
    BaseArray* firs_;
    BaseArray* foundAerodromes_;
    BasePolygon* area_ = nullptr;
    Route* route_ = nullptr;
    double halfWidth_ = 5.0;
    BasePolygon* corridor_ = nullptr;
    bool requestNotam_ = true;
    bool requestAshtam_ = true;
    bool requestSnowtam_ = true;
    BaseDictionary* names_;
    BaseDictionary* answer_ = nullptr;

    OnlineServicesDiscovery* services_ = nullptr;
    NotamsDatabase* notams_ = nullptr;
    WaypointsLoader* waypoints_ = nullptr;
    BriefingAirspaces* airspaces_ = nullptr;
    std::unique_ptr<LoaderBriefingAirspaces> databaseAirspaces_;
};
