// NotamsDatabase, the store of the NOTAMs of every saved briefing: one SQLite
// database "Notams.sql" in the briefings folder that the moving map queries
// for the NOTAM areas valid now and the NOTAMs near a point. Each message of
// a briefing answer is parsed once when it is stored: its centre (degrees and
// decimal minutes with a hemisphere letter), its radius and its periods of
// validity (date ranges, "PERM", daily time ranges on listed days), kept with
// a bounding box and the earliest start and latest end of its periods, which
// are what the queries filter on. NOTAMs that ended more than a day ago go
// at each opening. Every change posts "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION"
// through the event loop.
//
// Every value reaches SQLite bound, briefing ids (which come from file names
// of synchronised or shared documents) included. Every statement runs under
// the wrapper's recursive lock, so the store may be used from any thread; a
// briefing's rows are not written atomically. "Now" is BaseDate::currentTime,
// which tests replace.
#pragma once

#include <cfloat>
#include <string_view>

#include "pelindor/maprender/NotamLocationsSource.h"

class BaseArray;
class BaseDate;
class BaseDictionary;
class BaseString;
class SQLWrapper;

class NotamsDatabase : public NotamLocationsSource {
public:
    static constexpr const char* kFileName = "Notams.sql";
    static constexpr const char* kChangeNotification = "AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION";
    // A coordinate text that cannot be read.
    static constexpr double kUnreadableCoordinate = 9999;
    // A date text that cannot be read.
    static constexpr double kUnreadableDate = -1.0;
    // The bounds of a NOTAM none of whose periods could be read: it matches
    // no time window and goes at the next purge.
    static constexpr double kNoBegin = DBL_MAX;
    static constexpr double kNoEnd = DBL_MIN;
    // NOTAMs with this radius (NM) or more are left out of the map's areas.
    static constexpr double kAreaRadiusLimit = 999;
    // NOTAMs that ended longer ago than this (seconds) are purged.
    static constexpr double kPurgeAge = 86400;
    // The time window of the queries' time flag: now to now + this.
    static constexpr double kTimeWindow = 3600;

    // The periods of a NOTAM: [start, end] pairs of BaseNumber seconds since
    // 1970 (pool-owned array), the earliest start and the latest end.
    struct Periods {
        BaseArray* periods;
        double begin;
        double end;
    };

    // The shared store, created and opened in the briefings folder on the
    // first call, which must come before any other thread uses it; the map's
    // NOTAM drawing takes it from then on.
    static NotamsDatabase* sharedInstance();

    // Closed until `open`.
    NotamsDatabase();
    ~NotamsDatabase() override;
    NotamsDatabase(const NotamsDatabase&) = delete;
    NotamsDatabase& operator=(const NotamsDatabase&) = delete;

    const char* className() const override;

    // Opens (creating it when missing) "Notams.sql" in the folder (null: the
    // briefings folder), then purges; false when the database cannot be
    // opened.
    [[nodiscard]] bool open(BaseString* folder);

    // Stores the NOTAMs of the answer's "aerodromes", then "FIR" locations
    // under the briefing id, records the id and posts the change. True when
    // every message was stored or skipped, or when the id was stored before
    // (then nothing is written or posted); false for a null answer.
    bool storeBriefing(BaseString* briefingId, BaseDictionary* answer);
    // Parses one message and inserts its row; false when it is not a NOTAM.
    // A message whose position cannot be read is skipped (true).
    bool parseOneMessage(BaseString* briefingId, BaseString* locationIndicator, BaseDictionary* message);
    // Deletes the briefing's NOTAMs and its record, then posts the change.
    void deleteBriefing(BaseString* briefingId);
    // Deletes every NOTAM that ended more than a day ago, then posts the change.
    void purgeExpired();

    // The NOTAMs whose centre lies within the radius (metres, as a box) of the
    // point, one per NOTAM id; with the time flag only those valid at some
    // moment of the next hour. Rows of column name to text, pool-owned.
    BaseArray* getNotamsAround(double longitude, double latitude, double radius, bool timeFlag);
    // One row per NOTAM centre whose box overlaps the box, radius under 999:
    // "MAX(radius)", "location_unique_id" and the box of the NOTAM with that
    // radius; the time flag as above. Pool-owned.
    BaseArray* getNotamLocationsInBox(double minLongitude, double minLatitude, double maxLongitude,
                                      double maxLatitude, bool timeFlag) override;

    // ---- the texts of a message ----------------------------------------------------------
    // Degrees, a separator (":" or any character beyond ASCII, such as a
    // degree sign) and decimal minutes, ending with the hemisphere letter;
    // kUnreadableCoordinate otherwise or outside ±180 (±90).
    static double parseLongitude(const BaseString* text);
    static double parseLatitude(const BaseString* text);
    // Every period text read in order; texts that cannot be read are reported
    // and skipped.
    static Periods parsePeriods(const BaseArray* texts);
    // "start to end", either side "PERM"; appends the pair. False when the
    // text is no such period or its start is not before its end.
    static bool parseDatePeriod(const BaseString* text, BaseArray* periods);
    // "HH:MM - HH:MM on [d , d-d , Mon YYYY]"; appends one pair per day.
    static bool parseTimelapsePeriod(const BaseString* text, BaseArray* periods);
    // "DD-Mon-YYYY HH:MM" and one or two ignored words, read as UTC;
    // kUnreadableDate otherwise.
    static double parseNotamDate(const BaseString* text);
    // "Jan" to "Dec" (exact case) as 1 to 12, else -1.
    static int monthNumber(std::string_view name);

private:
    bool storeLocations(BaseString* briefingId, BaseArray* locations);
    bool insertNotam(BaseArray* values);
    void postChange();

    SQLWrapper* database_ = nullptr;
};

// "unknown" for null, "PERM" for the distant past or future, else
// "YYYY-MM-DD HH:MM UTC"; pool-owned.
BaseString* formatNotamDate(const BaseDate* date);
