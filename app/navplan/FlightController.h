#pragma once

#include <limits>
#include <string>

#include "app/navplan/FlightStateWriter.h"
#include "app/navplan/GPSEventsController.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

// The current flight: its identifier (the text of the date it began), its
// time log, its flight-event detector and the checklist progress kept with
// it. Builds and applies the persisted flight state "State.plist" (caches
// folder), stores a finished flight in the logbook and resets everything
// for the next one.
//
// Once writing is on (the shell turns it on when the screens are loaded and
// any saved state is back), every change of the time log writes
// "State.plist" before it returns, so a killed process never loses a time of
// the log; the position fixes of a flight in progress write it at most every
// kTrackWriteInterval seconds, without waiting for the disk, so a killed
// process loses at most that much of the track; without a flight the fixes
// write nothing. Every write goes through one writer thread, in order. Main
// thread.
class FlightController : public NSObject, public GPSEventsController::Delegate {
public:
    static constexpr double kTrackWriteInterval = 10;  // seconds


    // A controller of the shared current-flight time log, a new detector on
    // the sensors hub and the shared logbook.
    static Ref<FlightController> createFlightController();
    static Ref<NSString> persistentStatePath();
    // The state saved at `path`: nil when there is none; nil with a report
    // when the file is not a property list dictionary.
    static Ref<NSMutableDictionary> readPersistentState(const NSString* path);

    // `logbook` nil: the shared logbook, asked for when a flight is stored.
    FlightController(TimeController* timeController, Ref<GPSEventsController> eventsController, LogsController* logbook);
    // The logbook the flights are stored in.
    LogsController* logbook() const { return logbook_ ? logbook_ : LogsController::sharedController(); }
    ~FlightController() override;
    FlightController(const FlightController&) = delete;
    FlightController& operator=(const FlightController&) = delete;

    TimeController* timeController() const { return timeController_.get(); }
    GPSEventsController* eventsController() const { return eventsController_.get(); }
    Ref<NSString> flightID() const { return flightID_; }
    void setFlightID(Ref<NSString> flightID) { flightID_ = std::move(flightID); }
    Ref<NSMutableDictionary> clps() const { return clps_; }
    void setClps(Ref<NSMutableDictionary> progress) { clps_ = std::move(progress); }
    Ref<NSMutableDictionary> emclps() const { return emclps_; }
    void setEmclps(Ref<NSMutableDictionary> progress) { emclps_ = std::move(progress); }
    Ref<NSString> checklistPath() const { return checklistPath_; }
    void setChecklistPath(Ref<NSString> path) { checklistPath_ = std::move(path); }

    // A block-off time and no landing or no block-on time, with a take-off
    // time or nothing after the block-off: a flight with only its block-off
    // time is kept too.
    bool flightInProgress() const;
    // Stores the flight when it has a take-off, landing or block-on time.
    void saveFlightIfNeeded();
    void storeInLogbook();
    // Empties the time log, resets the detector, sets the fuel mode again
    // from "fuelMode", deletes "State.plist" and begins a new flight id.
    void resetTimeAndEvents();

    Ref<NSMutableDictionary> persistentState() const;
    // A missing key clears its property; a missing "timesstate" or
    // "eventsstate" clears the time log or the detector.
    void setPersistentState(const NSDictionary* state);
    // Writes persistentState atomically to "State.plist" and returns once it
    // is on disk; false (with a report) when it cannot.
    [[nodiscard]] bool writePersistentState();
    void deletePersistentState();
    // Returns once the writes already asked for are on disk.
    void waitForStateWrites() { stateWriter_.waitUntilIdle(); }

    // Whether changes write "State.plist" (off until the shell turns it on).
    void setWritesStateOnChange(bool writes) { writesStateOnChange_ = writes; }
    // The time log changed: written at once.
    void timeLogDidChange();

    // GPSEventsController::Delegate: accepted, nothing to do.
    void updateGPSAccurary(bool) override {}
    void didReachTakeOffSpeed() override {}
    void didReachLandingSpeed() override {}
    void didReachCruiseAltitude() override {}
    void didApproachAnAirfield() override {}
    // A fix changed the events' state: written within kTrackWriteInterval
    // during a flight in progress.
    void eventsStateDidChange() override;

private:
    bool writesNow() const { return writesStateOnChange_ && !resetting_; }
    // persistentState as the bytes of "State.plist"; empty (with a report)
    // when it cannot be made.
    std::string persistentStateBytes() const;
    void writeTrackSoon();
    void writeTrackNow();
    void cancelTrackWrite();
    static Ref<NSString> newFlightID();

    Ref<TimeController> timeController_;
    Ref<GPSEventsController> eventsController_;
    LogsController* const logbook_;
    Ref<NSString> flightID_;
    Ref<NSMutableDictionary> clps_, emclps_;
    Ref<NSString> checklistPath_;
    bool writesStateOnChange_ = false;
    bool resetting_ = false;
    // Monotonic time of the last write; the pending track write.
    double lastWrite_ = -std::numeric_limits<double>::infinity();
    Ref<NSTimer> trackWrite_;
    FlightStateWriter stateWriter_;
};
