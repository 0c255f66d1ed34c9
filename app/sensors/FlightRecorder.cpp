#include "app/sensors/FlightRecorder.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/codec/HexDigit.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace {

constexpr const char* kCreateTable =
    "create table flightrecorder (id INTEGER PRIMARY KEY, flight_id TEXT, timestamp double, longitude double, "
    "latitude double, horizontalAccuracy INTEGER, altitude double, verticalAccuracy INTEGER);";
constexpr const char* kCreateIndexes =
    "CREATE INDEX IF NOT EXISTS fidx ON flightrecorder (flight_id);"
    "CREATE INDEX IF NOT EXISTS tsidx ON flightrecorder (timestamp);"
    "CREATE INDEX IF NOT EXISTS masteridx ON flightrecorder (flight_id,timestamp);";
constexpr const char* kInsert =
    "INSERT INTO flightrecorder (timestamp,flight_id,longitude,latitude,altitude,horizontalAccuracy,"
    "verticalAccuracy) values (?,?,?,?,?,?,?);";
constexpr const char* kFlights = "SELECT flight_id FROM flightrecorder GROUP BY flight_id ORDER BY flight_id;";
constexpr const char* kSamples = "SELECT * FROM flightrecorder WHERE flight_id=? ORDER BY timestamp;";
constexpr const char* kFirstFix =
    "SELECT latitude,longitude,timestamp FROM flightrecorder WHERE flight_id=? ORDER BY timestamp ASC LIMIT 1;";
constexpr const char* kLastFix =
    "SELECT latitude,longitude,timestamp FROM flightrecorder WHERE flight_id=? ORDER BY timestamp DESC LIMIT 1;";
constexpr const char* kKMLSource = "SELECT * FROM flightrecorder WHERE flight_id=?;";
constexpr const char* kDelete = "DELETE FROM flightrecorder WHERE flight_id=?;";

constexpr const char* kIconAddress = "http://www.pelindor.example/kml_icons/PLD_ICON_57_PRO.png";

Ref<NSString> format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
Ref<NSString> format(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    char text[256];
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return nsString(text);
}

// Doubles go to SQLite as text that reads back to the same value.
Ref<NSString> exactText(double value)
{
    return format("%.17g", value);
}

Ref<NSArray> parameters(std::initializer_list<Ref<NSString>> values)
{
    auto list = NSMutableArray::arrayWithCapacity(values.size());
    for (const Ref<NSString>& value : values)
        list->addObject(value);
    return list;
}

Ref<NSArray> flightParameter(const NSString* flightID)
{
    return parameters({nsString(flightID->UTF8String())});
}

// A row's value as a number: rows hold texts, callers may hold numbers.
double numberIn(const NSDictionary* row, const char* key)
{
    if (!row)
        return 0;
    const Ref<NSObject> value = row->objectForKey(nsString(key).get());
    if (const auto* number = dynamic_cast<const NSNumber*>(value.get()))
        return number->doubleValue();
    if (const auto* text = dynamic_cast<const NSString*>(value.get()))
        return std::strtod(text->UTF8String(), nullptr);
    return 0;
}

const NSDictionary* rowAt(const NSArray* rows, std::size_t index)
{
    return rows && index < rows->count() ? dynamic_cast<const NSDictionary*>(rows->objectAtIndex(index).get())
                                         : nullptr;
}

// Everything but the unreserved characters of a URL (letters, digits, "-",
// "_", ".", "~") is escaped, byte by byte of the UTF-8 text.
Ref<NSString> percentEscaped(const NSString* text)
{
    std::string escaped;
    for (unsigned char c : text->text()) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            escaped += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            escaped += code;
        }
    }
    return NSString::stringWithBytes(escaped.data(), escaped.size());
}

// Nil for a cut or malformed escape, or bytes that are no UTF-8.
Ref<NSString> percentUnescaped(const NSString* text)
{
    const std::string& escaped = text->text();
    std::string bytes;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            bytes += escaped[i];
            continue;
        }
        if (i + 2 >= escaped.size())
            return {};
        const int high = hexDigitValue(escaped[i + 1]), low = hexDigitValue(escaped[i + 2]);
        if (high < 0 || low < 0)
            return {};
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return NSString::stringWithBytes(bytes.data(), bytes.size());
}

std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string mediumDateTime(double seconds)
{
    const auto formatter = makeRef<NSDateFormatter>();
    formatter->setDateStyle(NSDateFormatterMediumStyle);
    formatter->setTimeStyle(NSDateFormatterMediumStyle);
    return formatter->stringFromDate(NSDate::dateWithTimeIntervalSince1970(seconds).get())->text();
}

void appendFormat(std::string& text, const char* pattern, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(std::string& text, const char* pattern, ...)
{
    // Sized first: a corrupt row's huge number is written whole, never cut.
    va_list arguments, again;
    va_start(arguments, pattern);
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    if (length > 0) {
        const std::size_t end = text.size();
        text.resize(end + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data() + end, static_cast<std::size_t>(length) + 1, pattern, again);
        text.resize(end + static_cast<std::size_t>(length));
    }
    va_end(again);
}

void appendPin(std::string& kml, const char* name, const NSDictionary* row)
{
    kml += "<Placemark><name>";
    kml += name;
    kml += ' ';
    kml += xmlEscaped(mediumDateTime(numberIn(row, "timestamp")));
    appendFormat(kml, "</name><styleUrl>#pinpoint</styleUrl><Point><coordinates>%f,%f,0</coordinates></Point></Placemark>",
                 numberIn(row, "longitude"), numberIn(row, "latitude"));
}

}  // namespace

FlightRecorder* FlightRecorder::sharedRecorder()
{
    static FlightRecorder* const shared = [] {
        FlightRecorder* recorder = keptForever(new FlightRecorder(
            StoragePathsObjc::persistentFilesPath()->stringByAppendingPathComponent("FlightRecorder.sql"),
            FlightRecorderTimes::currentFlight()));
        FlightRecording::setSharedRecording(Ref<FlightRecording>(recorder));
        return recorder;
    }();
    return shared;
}

FlightRecorder::FlightRecorder(Ref<NSString> databasePath, FlightRecorderTimes times)
    : databasePath_(std::move(databasePath)), times_(FlightRecorderTimes::completed(std::move(times)))
{
    struct stat info;
    const bool existed = ::stat(databasePath_->UTF8String(), &info) == 0;
    sqlDB_ = SQLWrapperObjC::createSQLWrapperForEditableDabaseAtPath(databasePath_);
    if (!existed && !sqlDB_->executeQuery(nsString(kCreateTable).get(), nullptr)) {
        sqlDB_.reset();
        return;
    }
    (void)sqlDB_->executeQuery(nsString(kCreateIndexes).get(), nullptr);
}

void FlightRecorder::manualStart()
{
    std::lock_guard<std::mutex> hold(lock_);
    recordingDate_ = NSDate::dateWithTimeIntervalSinceNow(0);
}

void FlightRecorder::manualStop()
{
    std::lock_guard<std::mutex> hold(lock_);
    recordingDate_.reset();
}

Ref<NSDate> FlightRecorder::recordingDate() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return recordingDate_;
}

bool FlightRecorder::isRecording() const
{
    return recordingDate() || times_.blockOffDate();
}

void FlightRecorder::registerLocationLat(double lat, double lon, double timestamp, double altitude, double hAccuracy,
                                         double vAccuracy)
{
    Ref<NSDate> start = recordingDate();
    if (!start)
        start = times_.blockOffDate();
    if (!start || !sqlDB_ || !(hAccuracy > -1 && hAccuracy < 150))
        return;
    const Ref<NSArray> values =
        parameters({exactText(timestamp), nsString(start->description()), exactText(lon), exactText(lat),
                    exactText(altitude), format("%d", static_cast<int>(hAccuracy)),
                    format("%d", static_cast<int>(vAccuracy))});
    (void)sqlDB_->executeQuery(nsString(kInsert).get(), nullptr, values.get());
}

void FlightRecorder::registerLocation(const CLLocation* location)
{
    registerLocationLat(location->coordinate().latitude, location->coordinate().longitude,
                        location->timestampSeconds(), location->altitude(), location->horizontalAccuracy(),
                        location->verticalAccuracy());
}

Ref<SQLWrapperObjC> FlightRecorder::openReadOnly() const
{
    return SQLWrapperObjC::createSQLWrapperForDabaseAtPath(databasePath_);
}

Ref<NSArray> FlightRecorder::rows(SQLWrapperObjC* database, const char* query, const NSArray* values)
{
    auto found = NSMutableArray::arrayWithCapacity(0);
    if (database)
        (void)database->executeQuery(nsString(query).get(), found.get(), values);
    return found;
}

Ref<NSArray> FlightRecorder::flightRows(const NSString* flightID, const char* query) const
{
    return rows(openReadOnly().get(), query, flightParameter(flightID).get());
}

Ref<NSArray> FlightRecorder::availableFlights() const
{
    const Ref<NSArray> found = rows(openReadOnly().get(), kFlights, nullptr);
    auto flights = NSMutableArray::arrayWithCapacity(found->count());
    const Ref<NSString> key = nsString("flight_id");
    for (std::size_t i = 0; i < found->count(); ++i) {
        if (Ref<NSObject> flight = rowAt(found.get(), i)->objectForKey(key.get()))
            flights->addObject(flight);
    }
    return flights;
}

Ref<NSArray> FlightRecorder::flightSamples(const NSString* flightID) const
{
    return flightRows(flightID, kSamples);
}

Ref<NSDictionary> FlightRecorder::flightInformation(const NSString* flightID)
{
    const Ref<NSArray> first = rows(sqlDB_.get(), kFirstFix, flightParameter(flightID).get());
    const Ref<NSArray> last = rows(sqlDB_.get(), kLastFix, flightParameter(flightID).get());
    const double span = numberIn(rowAt(last.get(), 0), "timestamp") - numberIn(rowAt(first.get(), 0), "timestamp");
    Ref<NSString> duration;
    {
        BaseAutoreleasePool pool;
        duration = nsString(GeoUtilities::formatHoursMinutes(static_cast<int>(span))->cString());
    }
    auto information = NSMutableDictionary::dictionaryWithCapacity(4);
    information->setObject(nsString(flightID->UTF8String()), nsString("id"));
    information->setObject(getNearbyIdentifier(rowAt(first.get(), 0)), nsString("from"));
    information->setObject(getNearbyIdentifier(rowAt(last.get(), 0)), nsString("to"));
    information->setObject(duration, nsString("duration"));
    return information;
}

Ref<NSString> FlightRecorder::getNearbyIdentifier(const NSDictionary*) const
{
    return nsString("n/a");
}

double FlightRecorder::getDeltaFromRecord(const NSDictionary* record, const NSDictionary* toRecord)
{
    return numberIn(toRecord, "timestamp") - numberIn(record, "timestamp");
}

bool FlightRecorder::deleteFlight(const NSString* flightID)
{
    return sqlDB_ && sqlDB_->executeQuery(nsString(kDelete).get(), nullptr, flightParameter(flightID).get());
}

Ref<NSString> FlightRecorder::describeFlight(const NSString* flightID) const
{
    const Ref<SQLWrapperObjC> database = openReadOnly();
    const Ref<NSArray> first = rows(database.get(), kFirstFix, flightParameter(flightID).get());
    const Ref<NSArray> last = rows(database.get(), kLastFix, flightParameter(flightID).get());
    if (!rowAt(first.get(), 0) || !rowAt(last.get(), 0))
        return nsString("");
    const double start = numberIn(rowAt(first.get(), 0), "timestamp");
    const double end = numberIn(rowAt(last.get(), 0), "timestamp");
    const std::string text = times_.formatFlightDate(start)->text() + ", " + times_.formatFlightTime(start)->text() +
                             " - " + times_.formatFlightTime(end)->text();
    return NSString::stringWithBytes(text.data(), text.size());
}

Ref<NSArray> FlightRecorder::availableVirtualFiles() const
{
    const Ref<NSArray> flights = availableFlights();
    auto files = NSMutableArray::arrayWithCapacity(flights->count());
    for (std::size_t i = 0; i < flights->count(); ++i) {
        const auto* flight = dynamic_cast<const NSString*>(flights->objectAtIndex(i).get());
        if (!flight)
            continue;
        auto file = NSMutableDictionary::dictionaryWithCapacity(3);
        file->setObject(nsString(flight->UTF8String()), nsString("file_name"));
        file->setObject(percentEscaped(flight), nsString("file_id"));
        file->setObject(describeFlight(flight), nsString("file_description"));
        files->addObject(file);
    }
    return files;
}

Ref<NSString> FlightRecorder::kmlDocument(const NSString* flightID) const
{
    const Ref<NSArray> track = flightRows(flightID, kKMLSource);
    if (track->count() == 0)
        return {};
    const std::string name = xmlEscaped(flightID->text());
    std::string kml;
    kml.reserve(200000);
    kml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n";
    kml += "<Document><name>Flight from " + name +
           "</name><open>1</open><description>Flight recorded by Pelindor Pro for iPhone and iPad</description>";
    kml += "<Style id=\"magentaTrackLine\"><LineStyle><color>aaff00ff</color><width>6</width></LineStyle>"
           "<PolyStyle><color>33ff00ff</color></PolyStyle></Style><Folder><name>Flights</name>";
    kml += "<Style id=\"pinpoint\"><IconStyle><Icon><href>";
    kml += kIconAddress;
    kml += "</href></Icon></IconStyle></Style>";
    appendPin(kml, "Departure", rowAt(track.get(), 0));
    kml += "<Placemark><name>" + name +
           "</name><styleUrl>#magentaTrackLine</styleUrl><LineString><tessellate>1</tessellate><extrude>1</extrude>"
           "<altitudeMode>absolute</altitudeMode>\n<coordinates>";
    for (std::size_t i = 0; i < track->count(); ++i) {
        const NSDictionary* row = rowAt(track.get(), i);
        appendFormat(kml, "%f,%f,%f\n", numberIn(row, "longitude"), numberIn(row, "latitude"),
                     numberIn(row, "altitude"));
    }
    kml += "</coordinates></LineString></Placemark>";
    if (track->count() > 1)
        appendPin(kml, "Arrival", rowAt(track.get(), track->count() - 1));
    kml += "</Folder></Document></kml>";
    return NSString::stringWithBytes(kml.data(), kml.size());
}

Ref<NSData> FlightRecorder::virtualItemForID(const NSString* fileID) const
{
    const Ref<NSString> flight = percentUnescaped(fileID);
    const Ref<NSString> kml = flight ? kmlDocument(flight.get()) : Ref<NSString>();
    return kml ? NSData::dataWithBytes(kml->text().data(), kml->text().size()) : Ref<NSData>();
}

bool FlightRecorder::deleteVirtualItemWithID(const NSString* fileID)
{
    const Ref<NSString> flight = percentUnescaped(fileID);
    return flight && deleteFlight(flight.get());
}

bool FlightRecorder::importItem(const NSData* item, const NSString*, Ref<NSString>* resultLog)
{
    auto answer = [resultLog](const char* message) {
        if (resultLog)
            *resultLog = nsString(message);
        return false;
    };
    Ref<NSError> error;
    const Ref<NSObject> document = item ? NSPropertyListSerialization::propertyListWithData(item, &error)
                                        : Ref<NSObject>();
    const auto* plan = dynamic_cast<const NSDictionary*>(document.get());
    if (!plan)
        return answer("Invalid file.");
    if (!plan->objectForKey(nsString("Legs").get()))
        return answer("Invalid file content.");
    return answer("Unable to save file.");
}
