#pragma once

#include <mutex>

#include "app/sensors/FlightRecorderTimes.h"
#include "kit/sql/SQLWrapperObjC.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/location/CLLocation.h"

// The track of each flight as position samples in the SQLite database
// "FlightRecorder.sql": one row per fix, the flight named by the text of the
// date its recording started ("2013-05-04 09:12:40 +0000"). Lists, sums up,
// deletes and exports flights (as KML 2.2) and offers them to the transfer
// page as virtual files.
//
// Fixes are registered on the main thread through the read-write connection;
// the reading operations may be called from any thread and open a read-only
// connection of their own for each call. Every value reaches SQLite as a bound
// parameter, so identifiers holding quotes, ":" or "+" are stored as they are.
// SQL failures are not reported: reads then give empty lists.
class FlightRecorder : public NSObject {
public:
    // The recorder of "FlightRecorder.sql" in the user's documents folder.
    static FlightRecorder* sharedRecorder();

    // Opens (creating when missing) the database at `databasePath`. A new
    // file gets the table; when that fails the recorder keeps no database and
    // writes nothing for the rest of its life. Times left out of `times` are
    // those of FlightRecorderTimes::withoutFlight.
    FlightRecorder(Ref<NSString> databasePath, FlightRecorderTimes times);

    void manualStart();
    void manualStop();
    // A manual recording runs, or the time controller has a flight in progress.
    bool isRecording() const;
    Ref<NSDate> recordingDate() const;

    // One fix (degrees, degrees, seconds since 1970, metres, metres, metres),
    // recorded for the flight being recorded when its horizontal accuracy
    // lies in (-1, 150).
    void registerLocationLat(double lat, double lon, double timestamp, double altitude, double hAccuracy,
                             double vAccuracy);
    void registerLocation(const CLLocation* location);

    // The flight identifiers, ascending by text.
    Ref<NSArray> availableFlights() const;
    // Every row of the flight ordered by time: dictionaries of column name to text.
    Ref<NSArray> flightSamples(const NSString* flightID) const;
    // "id", "from" and "to" (the nearby identifiers of the first and last
    // fix) and "duration" ("HH:MM", "-:-" under one second).
    Ref<NSDictionary> flightInformation(const NSString* flightID);
    Ref<NSString> getNearbyIdentifier(const NSDictionary* sample) const;
    // Seconds from the first sample's "timestamp" to the second's.
    static double getDeltaFromRecord(const NSDictionary* record, const NSDictionary* toRecord);
    [[nodiscard]] bool deleteFlight(const NSString* flightID);

    // The transfer page's view: one entry per flight with "file_name",
    // "file_id" (the identifier percent-escaped) and "file_description".
    Ref<NSArray> availableVirtualFiles() const;
    // The flight of a "file_id" as a KML document; nil for a flight without rows.
    Ref<NSData> virtualItemForID(const NSString* fileID) const;
    [[nodiscard]] bool deleteVirtualItemWithID(const NSString* fileID);
    // Takes only a property list dictionary holding "Legs"; no file is set
    // to receive it, so a valid one ends with "Unable to save file.".
    [[nodiscard]] bool importItem(const NSData* item, const NSString* withID, Ref<NSString>* resultLog);

private:
    Ref<SQLWrapperObjC> openReadOnly() const;
    // The rows of one statement with its parameters, on the given connection.
    static Ref<NSArray> rows(SQLWrapperObjC* database, const char* query, const NSArray* parameters);
    Ref<NSArray> flightRows(const NSString* flightID, const char* query) const;
    Ref<NSString> kmlDocument(const NSString* flightID) const;
    Ref<NSString> describeFlight(const NSString* flightID) const;

    const Ref<NSString> databasePath_;
    const FlightRecorderTimes times_;
    Ref<SQLWrapperObjC> sqlDB_;  // nil when the table could not be created
    mutable std::mutex lock_;    // guards recordingDate_
    Ref<NSDate> recordingDate_;
};
