// FlightTracking sends the positions of the flight in progress to the
// account's live-tracking service. It samples the sensors' position
// notification "SYSTEM_GPS_DID_UPDATE" on the main thread into a thinned-out
// trace per flight, and every 90 s of position time queues an upload of the
// points collected so far on the online-services client's queue, which posts
// them to a remote flight of the "tracking" service. Ending a flight uploads
// what remains and closes the remote flight.
//
// A position is recorded when at least 5 s passed since the last recorded
// one and either 60 s passed, the course turned by 5 degrees or more (above
// 2.5 m/s), or the ground speed changed by 15 % or more of the last recorded
// speed.
#pragma once

#include <atomic>
#include <mutex>

#include "qlx/core/BaseObject.h"
#include "qlx/core/BaseRef.h"

class BaseDictionary;
class BaseInstance;
class BaseUserDefaults;
class OnlineServicesDiscovery;

class FlightTracking : public BaseObject {
public:
    static constexpr const char* kPositionNotification = "SYSTEM_GPS_DID_UPDATE";
    static constexpr const char* kTrackingEnabledKey = "trackingEnabled";
    // Seconds of position time between two uploads.
    static constexpr double kUploadInterval = 90;
    // The recording rules.
    static constexpr double kMinimumInterval = 5;
    static constexpr double kMaximumInterval = 60;
    static constexpr double kCourseChange = 5;
    static constexpr double kTurningSpeed = 2.5;
    static constexpr double kSpeedChange = 0.15;

    // Created on first use, with the shared online-services client.
    static FlightTracking* sharedInstance();

    // Observes the position notification; enabled as the setting
    // "trackingEnabled" of `store` says. `client` is retained.
    FlightTracking(OnlineServicesDiscovery* client, BaseUserDefaults* store);
    ~FlightTracking() override;

    FlightTracking(const FlightTracking&) = delete;
    FlightTracking& operator=(const FlightTracking&) = delete;

    const char* className() const override;

    void setTrackingEnabled(bool enabled);
    bool isTrackingEnabled() const { return enabled_.load(std::memory_order_acquire); }
    // Null or empty values become "unknown", and "ACFT" for the type.
    void setAircraft(BaseString* identifier, BaseString* manufacturer, BaseString* model, BaseString* type);
    // Ends the current flight first when there is one (its remaining points
    // uploaded, its remote flight closed), then makes the id current.
    // Returns whether the client is logged in.
    bool startFlight(BaseString* flightId);
    // Ends the current flight, when there is one: its remaining points are
    // uploaded and its remote flight closed, on the client's queue.
    bool closeFlight();

    // Sampling, on the main thread.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;
    // The queued uploads ("TRACE_POINTS") and closings ("CLOSE_FLIGHT"), on
    // the client's queue thread.
    BaseObject* handleMessage(BaseObject* argument1, BaseObject* message) override;

    // ---- on the client's queue thread -----------------------------------------
    // The remote flight of the id, obtained once; null when it cannot be.
    BaseInstance* getRemoteFlightUsingID(BaseString* flightId);
    // Uploads the flight's buffered positions; those recorded meanwhile,
    // and all of them after a failure, stay for the next upload.
    void flushPoints(BaseString* flightId);
    bool postLocations(BaseArray* positions, BaseString* flightId);
    bool closeFlight(BaseString* flightId);

    // A position as uploaded: every value scaled and truncated toward zero,
    // a missing value 0; pool-owned.
    static BaseDictionary* pointOfPosition(BaseDictionary* position);

private:
    // Records the position of the current flight when the rules say so;
    // the flight to upload now, or null (under lock_).
    BaseRef<BaseString> sample(BaseDictionary* position);
    // Queues one operation {key: flight id} on the client's queue.
    void queueOperation(const char* key, BaseString* flightId);
    // The flight's buffer, made when missing (under lock_).
    BaseArray* bufferOf(BaseString* flightId);
    // {"manufacturer", "model", "type", "identifier"}, pool-owned (under lock_).
    BaseDictionary* aircraftDescription();

    OnlineServicesDiscovery* client_;
    // Guards the current flight, the buffers and the aircraft fields.
    std::recursive_mutex lock_;
    BaseString* currentFlight_ = nullptr;
    std::atomic<bool> enabled_ {false};
    BaseString* identifier_ = nullptr;
    BaseString* manufacturer_ = nullptr;
    BaseString* model_ = nullptr;
    BaseString* type_ = nullptr;
    BaseDictionary* pointBuffers_;
    // The sampling state, main thread only (reset under lock_ at a flight's end).
    double lastCourse_ = 0;
    double lastGroundSpeed_ = 0;
    double lastPointTime_ = 0;
    double lastFlushTime_ = 0;
    // Queue thread only.
    BaseDictionary* remoteFlights_;
};
