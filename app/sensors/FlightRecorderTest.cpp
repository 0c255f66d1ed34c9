#include "app/sensors/FlightRecorder.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

// 2013-05-04 09:12:40 UTC.
constexpr double kStart = 1367658760;
constexpr const char* kStartID = "2013-05-04 09:12:40 +0000";

struct Fix {
    double lat, lon, time, altitude, hAccuracy, vAccuracy;
};

std::string valueOf(const NSDictionary* row, const char* key)
{
    const Ref<NSObject> value = row->objectForKey(nsString(key).get());
    return value ? value->description() : "<none>";
}

const NSDictionary* rowAt(const NSArray* rows, std::size_t index)
{
    return dynamic_cast<const NSDictionary*>(rows->objectAtIndex(index).get());
}

std::vector<std::string> textsOf(const NSArray* array)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < array->count(); ++i)
        texts.push_back(array->objectAtIndex(i)->description());
    return texts;
}

bool installed(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A recorder on a database of the test's own, under a manual clock standing
// at kStart; the time controller's block-off date is the test's to set.
class FlightRecorderTest : public testing::Test {
protected:
    FlightRecorderTest() { PlatformClock::setCurrent(&clock); }
    ~FlightRecorderTest() override { PlatformClock::setCurrent(nullptr); }

    FlightRecorderTimes times()
    {
        FlightRecorderTimes times = FlightRecorderTimes::withoutFlight();
        times.blockOffDate = [this] { return blockOff; };
        times.formatFlightDate = [](double seconds) { return nsString("date " + std::to_string(long(seconds))); };
        times.formatFlightTime = [](double seconds) { return nsString("time " + std::to_string(long(seconds))); };
        return times;
    }

    Ref<FlightRecorder> makeRecorder() { return makeRef<FlightRecorder>(nsString(path), times()); }

    static void record(FlightRecorder& recorder, const std::vector<Fix>& fixes)
    {
        for (const Fix& fix : fixes)
            recorder.registerLocation(CLLocation::locationWithCoordinate({fix.lat, fix.lon}, fix.altitude,
                                                                         fix.hAccuracy, fix.vAccuracy, -1, -1,
                                                                         fix.time)
                                          .get());
    }

    // Rows written behind the recorder's back, as an older file may hold them.
    void insertRaw(const std::string& flightID, const std::vector<Fix>& fixes)
    {
        BaseAutoreleasePool pool;
        BaseRef<SQLWrapper> database =
            adoptRef(new SQLWrapper(BaseString::stringWithCString(path.c_str()), 0x2 | SQLWrapper::kOpenAtConstruction,
                                    nullptr));
        ASSERT_TRUE(database->handle());
        for (const Fix& fix : fixes) {
            const SQLTypedArgument values[] = {
                SQLTypedArgument::cString(flightID.c_str()), SQLTypedArgument::real(fix.time),
                SQLTypedArgument::real(fix.lat),             SQLTypedArgument::real(fix.lon),
                SQLTypedArgument::real(fix.altitude),        SQLTypedArgument::int64(int(fix.hAccuracy)),
                SQLTypedArgument::int64(int(fix.vAccuracy))};
            EXPECT_TRUE(database->query("INSERT INTO flightrecorder (flight_id,timestamp,latitude,longitude,altitude,"
                                        "horizontalAccuracy,verticalAccuracy) VALUES (?,?,?,?,?,?,?)",
                                        "TFFFFLL", values, 7));
        }
    }

    std::string kmlOf(FlightRecorder& recorder, const std::string& flightID)
    {
        const Ref<NSArray> files = recorder.availableVirtualFiles();
        for (std::size_t i = 0; i < files->count(); ++i) {
            if (valueOf(rowAt(files.get(), i), "file_name") == flightID) {
                const Ref<NSData> item =
                    recorder.virtualItemForID(nsString(valueOf(rowAt(files.get(), i), "file_id")).get());
                return item ? std::string(static_cast<const char*>(item->bytes()), item->length()) : "<nil>";
            }
        }
        return "<no file>";
    }

    ManualClock clock{kStart};
    TemporaryFolder folder{"flight-recorder"};
    std::string path = folder.file("FlightRecorder.sql");
    Ref<NSDate> blockOff;
};

const std::vector<Fix> kThreeFixes = {
    {43.658411, 7.215872, kStart + 10, 4.5, 5, 7.5},
    {43.661234567891, 7.219876543219, kStart + 11, 12.25, 4.9, 6},
    {43.665, 7.2251, kStart + 160.5, 60.125, 8, 12},
};

TEST_F(FlightRecorderTest, AFlightRecordedFromFixesReadsBackInTimeOrderWithItsSummary)
{
    auto recorder = makeRecorder();
    EXPECT_FALSE(recorder->isRecording());
    recorder->manualStart();
    EXPECT_TRUE(recorder->isRecording());
    // Inserted out of order: the samples come back by time.
    record(*recorder, {kThreeFixes[2], kThreeFixes[0], kThreeFixes[1]});
    recorder->manualStop();
    EXPECT_FALSE(recorder->isRecording());
    record(*recorder, {{1, 1, kStart + 200, 0, 5, 5}});  // nothing is being recorded any more

    EXPECT_EQ(textsOf(recorder->availableFlights().get()), std::vector<std::string>{kStartID});
    const Ref<NSArray> samples = recorder->flightSamples(nsString(kStartID).get());
    ASSERT_EQ(samples->count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const NSDictionary* row = rowAt(samples.get(), i);
        const Fix& fix = kThreeFixes[i];
        EXPECT_EQ(valueOf(row, "flight_id"), kStartID);
        EXPECT_DOUBLE_EQ(std::stod(valueOf(row, "timestamp")), fix.time);
        EXPECT_NEAR(std::stod(valueOf(row, "latitude")), fix.lat, 1e-12);
        EXPECT_NEAR(std::stod(valueOf(row, "longitude")), fix.lon, 1e-12);
        EXPECT_DOUBLE_EQ(std::stod(valueOf(row, "altitude")), fix.altitude);
        EXPECT_EQ(valueOf(row, "horizontalAccuracy"), std::to_string(int(fix.hAccuracy)));
        EXPECT_EQ(valueOf(row, "verticalAccuracy"), std::to_string(int(fix.vAccuracy)));
    }
    EXPECT_DOUBLE_EQ(FlightRecorder::getDeltaFromRecord(rowAt(samples.get(), 0), rowAt(samples.get(), 2)), 150.5);

    const Ref<NSDictionary> information = recorder->flightInformation(nsString(kStartID).get());
    EXPECT_EQ(valueOf(information.get(), "id"), kStartID);
    EXPECT_EQ(valueOf(information.get(), "from"), "n/a");
    EXPECT_EQ(valueOf(information.get(), "to"), "n/a");
    EXPECT_EQ(valueOf(information.get(), "duration"), "00:02");
}

TEST_F(FlightRecorderTest, OnlyFixesWithAnAccuracyAboveMinusOneAndBelow150AreRecorded)
{
    struct Case {
        double hAccuracy;
        const char* stored;  // nullptr: not recorded
    };
    const Case cases[] = {{-1, nullptr}, {150, nullptr}, {150.5, nullptr}, {149.9, "149"}, {0, "0"}, {-0.5, "0"}};
    auto recorder = makeRecorder();
    recorder->manualStart();
    double time = kStart;
    for (const Case& c : cases) {
        time += 1;
        record(*recorder, {{43, 7, time, 100, c.hAccuracy, 10}});
        const Ref<NSArray> samples = recorder->flightSamples(nsString(kStartID).get());
        const NSDictionary* last = samples->count() ? rowAt(samples.get(), samples->count() - 1) : nullptr;
        const bool recorded = last && std::stod(valueOf(last, "timestamp")) == time;
        EXPECT_EQ(recorded, c.stored != nullptr) << c.hAccuracy;
        if (recorded && c.stored) {
            EXPECT_EQ(valueOf(last, "horizontalAccuracy"), c.stored) << c.hAccuracy;
        }
    }
}

TEST_F(FlightRecorderTest, TheBlockOffDateNamesTheFlightAndEachNewStartANewOne)
{
    auto recorder = makeRecorder();
    record(*recorder, {{43, 7, kStart, 100, 5, 5}});
    EXPECT_EQ(recorder->availableFlights()->count(), 0u) << "no flight in progress, nothing recorded";

    blockOff = NSDate::dateWithTimeIntervalSince1970(kStart + 3600);
    EXPECT_TRUE(recorder->isRecording());
    record(*recorder, {{43, 7, kStart + 3601, 100, 5, 5}});
    // A manual recording wins over the block-off date; started now, before
    // the block-off, it sorts first though it was recorded later.
    recorder->manualStart();
    record(*recorder, {{43, 7, kStart + 3602, 100, 5, 5}, {43, 7, kStart + 3603, 100, 5, 5}});
    blockOff.reset();
    record(*recorder, {{43, 7, kStart + 3604, 100, 5, 5}});

    EXPECT_EQ(textsOf(recorder->availableFlights().get()),
              (std::vector<std::string>{kStartID, "2013-05-04 10:12:40 +0000"}));
    EXPECT_EQ(recorder->flightSamples(nsString(kStartID).get())->count(), 3u);
    EXPECT_EQ(recorder->flightSamples(nsString("2013-05-04 10:12:40 +0000").get())->count(), 1u);
    EXPECT_EQ(valueOf(recorder->flightInformation(nsString("2013-05-04 10:12:40 +0000").get()).get(), "duration"),
              "-:-");
}

TEST_F(FlightRecorderTest, VirtualFilesEscapeTheIdentifierAndFindTheFlightBackThroughIt)
{
    auto recorder = makeRecorder();
    recorder->manualStart();
    record(*recorder, kThreeFixes);

    const Ref<NSArray> files = recorder->availableVirtualFiles();
    ASSERT_EQ(files->count(), 1u);
    const NSDictionary* file = rowAt(files.get(), 0);
    EXPECT_EQ(valueOf(file, "file_name"), kStartID);
    EXPECT_EQ(valueOf(file, "file_id"), "2013-05-04%2009%3A12%3A40%20%2B0000");
    const std::string first = std::to_string(long(kThreeFixes[0].time));
    const std::string last = std::to_string(long(kThreeFixes[2].time));
    EXPECT_EQ(valueOf(file, "file_description"), "date " + first + ", time " + first + " - time " + last);

    // A malformed escape or an unknown flight gives nothing and deletes nothing.
    for (const char* wrong : {"2013-05-04%2009%3A12%3A40%20%2B000", "2013%2", "2013%G0", "%FF", "2013-05-04"}) {
        EXPECT_FALSE(recorder->virtualItemForID(nsString(wrong).get())) << wrong;
        (void)recorder->deleteVirtualItemWithID(nsString(wrong).get());
    }
    EXPECT_EQ(recorder->flightSamples(nsString(kStartID).get())->count(), 3u);

    const Ref<NSString> id = nsString(valueOf(file, "file_id"));
    EXPECT_TRUE(recorder->virtualItemForID(id.get()));
    EXPECT_TRUE(recorder->deleteVirtualItemWithID(id.get()));
    EXPECT_EQ(recorder->availableFlights()->count(), 0u);
    EXPECT_FALSE(recorder->virtualItemForID(id.get())) << "a flight without rows yields no document";
}

TEST_F(FlightRecorderTest, AnIdentifierWithQuotesColonsAndPlusSignsIsBoundNotSpliced)
{
    // An identifier no date gives, as rows written elsewhere may carry: were
    // it spliced into the statements, the apostrophe would end the literal.
    const std::string odd = "2013-05-04 09:12:40 +0000' OR 'a'='a";
    auto recorder = makeRecorder();
    recorder->manualStart();
    record(*recorder, {kThreeFixes[0]});
    insertRaw(odd, {kThreeFixes[1], kThreeFixes[2]});

    EXPECT_EQ(textsOf(recorder->availableFlights().get()), (std::vector<std::string>{kStartID, odd}));
    EXPECT_EQ(recorder->flightSamples(nsString(odd).get())->count(), 2u);
    EXPECT_EQ(recorder->flightSamples(nsString(kStartID).get())->count(), 1u);
    EXPECT_EQ(valueOf(recorder->flightInformation(nsString(odd).get()).get(), "duration"), "00:02");

    const std::string kml = kmlOf(*recorder, odd);
    EXPECT_NE(kml.find("<name>Flight from " + odd + "</name>"), std::string::npos) << kml;
    EXPECT_EQ(kml.find(std::to_string(kThreeFixes[0].lat).substr(0, 8)), std::string::npos)
        << "the other flight's fix is not in this one";

    EXPECT_TRUE(recorder->deleteFlight(nsString(odd).get()));
    EXPECT_EQ(textsOf(recorder->availableFlights().get()), std::vector<std::string>{kStartID});
}

// The KML document's elements, read by an XML parser.
struct KMLTrack {
    std::vector<std::string> placemarks;  // names, in order
    std::vector<std::string> styles;
    std::vector<std::vector<double>> track;  // lon, lat, alt
    std::string departurePoint, arrivalPoint;
};

KMLTrack readKML(const std::string& text)
{
    KMLTrack kml;
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << text;
    const tinyxml2::XMLElement* root = document.RootElement();
    EXPECT_TRUE(root && std::string(root->Name()) == "kml");
    if (!root)
        return kml;
    EXPECT_STREQ(root->Attribute("xmlns"), "http://www.opengis.net/kml/2.2");
    const tinyxml2::XMLElement* doc = root->FirstChildElement("Document");
    EXPECT_TRUE(doc);
    if (!doc)
        return kml;
    EXPECT_STREQ(doc->FirstChildElement("open")->GetText(), "1");
    EXPECT_STREQ(doc->FirstChildElement("description")->GetText(),
                 "Flight recorded by Pelindor Pro for iPhone and iPad");
    for (const auto* style = doc->FirstChildElement("Style"); style; style = style->NextSiblingElement("Style"))
        kml.styles.push_back(style->Attribute("id"));
    const tinyxml2::XMLElement* folder = doc->FirstChildElement("Folder");
    EXPECT_TRUE(folder);
    if (!folder)
        return kml;
    EXPECT_STREQ(folder->FirstChildElement("name")->GetText(), "Flights");
    for (const auto* style = folder->FirstChildElement("Style"); style; style = style->NextSiblingElement("Style"))
        kml.styles.push_back(style->Attribute("id"));
    for (const auto* mark = folder->FirstChildElement("Placemark"); mark;
         mark = mark->NextSiblingElement("Placemark")) {
        const std::string name = mark->FirstChildElement("name")->GetText();
        kml.placemarks.push_back(name);
        const std::string style = mark->FirstChildElement("styleUrl")->GetText();
        if (const auto* point = mark->FirstChildElement("Point")) {
            EXPECT_EQ(style, "#pinpoint");
            (kml.departurePoint.empty() ? kml.departurePoint : kml.arrivalPoint) =
                point->FirstChildElement("coordinates")->GetText();
        } else if (const auto* line = mark->FirstChildElement("LineString")) {
            EXPECT_EQ(style, "#magentaTrackLine");
            EXPECT_STREQ(line->FirstChildElement("tessellate")->GetText(), "1");
            EXPECT_STREQ(line->FirstChildElement("extrude")->GetText(), "1");
            EXPECT_STREQ(line->FirstChildElement("altitudeMode")->GetText(), "absolute");
            std::istringstream lines(line->FirstChildElement("coordinates")->GetText());
            std::string entry;
            while (lines >> entry) {
                std::vector<double> point;
                std::istringstream fields(entry);
                std::string field;
                while (std::getline(fields, field, ','))
                    point.push_back(std::stod(field));
                kml.track.push_back(point);
            }
        }
    }
    return kml;
}

TEST_F(FlightRecorderTest, TheKMLDocumentHasTheTrackBetweenADepartureAndAnArrivalPin)
{
    auto recorder = makeRecorder();
    recorder->manualStart();
    record(*recorder, kThreeFixes);
    const std::string text = kmlOf(*recorder, kStartID);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n",
                         0),
              0u);
    EXPECT_NE(text.find("<LineStyle><color>aaff00ff</color><width>6</width></LineStyle>"), std::string::npos);
    EXPECT_NE(text.find("<PolyStyle><color>33ff00ff</color></PolyStyle>"), std::string::npos);
    EXPECT_NE(text.find("/kml_icons/PLD_ICON_57_PRO.png</href>"), std::string::npos);
    EXPECT_NE(text.find("7.215872,43.658411,4.500000\n7.219877,43.661235,12.250000\n"), std::string::npos) << text;

    const KMLTrack kml = readKML(text);
    EXPECT_EQ(kml.styles, (std::vector<std::string>{"magentaTrackLine", "pinpoint"}));
    ASSERT_EQ(kml.placemarks.size(), 3u);
    const std::regex medium(R"(Departure May [345], 2013 \d{1,2}:\d{2}:50 [AP]M)");
    EXPECT_TRUE(std::regex_match(kml.placemarks[0], medium)) << kml.placemarks[0];
    EXPECT_EQ(kml.placemarks[1], kStartID);
    EXPECT_TRUE(std::regex_match(kml.placemarks[2], std::regex(R"(Arrival May [345], 2013 \d{1,2}:\d{2}:20 [AP]M)")))
        << kml.placemarks[2];
    EXPECT_EQ(kml.departurePoint, "7.215872,43.658411,0");
    EXPECT_EQ(kml.arrivalPoint, "7.225100,43.665000,0");
    ASSERT_EQ(kml.track.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(kml.track[i][0], kThreeFixes[i].lon, 1e-6);
        EXPECT_NEAR(kml.track[i][1], kThreeFixes[i].lat, 1e-6);
        EXPECT_NEAR(kml.track[i][2], kThreeFixes[i].altitude, 1e-6);
    }
}

TEST_F(FlightRecorderTest, HugeCoordinatesOfACorruptRowAreWrittenWhole)
{
    auto recorder = makeRecorder();
    insertRaw(kStartID, {{1e300, -1e300, kStart, 1e300, 5, 5}, kThreeFixes[1]});
    const std::string kml = kmlOf(*recorder, kStartID);
    const KMLTrack track = readKML(kml);
    ASSERT_EQ(track.track.size(), 2u) << kml;
    EXPECT_EQ(track.track[0], (std::vector<double>{-1e300, 1e300, 1e300}));
    EXPECT_NEAR(track.track[1][0], kThreeFixes[1].lon, 1e-6);
    ASSERT_EQ(track.placemarks.size(), 3u);
    const std::string& pin = track.departurePoint;
    const std::size_t comma = pin.find(',');
    ASSERT_NE(comma, std::string::npos) << pin;
    EXPECT_EQ(std::stod(pin.substr(0, comma)), -1e300);
    EXPECT_EQ(std::stod(pin.substr(comma + 1)), 1e300);
    EXPECT_EQ(pin.substr(pin.size() - 2), ",0");
}

TEST_F(FlightRecorderTest, AFlightOfOneRowHasADepartureAndAOnePointTrackButNoArrival)
{
    auto recorder = makeRecorder();
    recorder->manualStart();
    record(*recorder, {kThreeFixes[0]});
    const KMLTrack kml = readKML(kmlOf(*recorder, kStartID));
    ASSERT_EQ(kml.placemarks.size(), 2u);
    EXPECT_EQ(kml.placemarks[0].rfind("Departure ", 0), 0u);
    EXPECT_EQ(kml.placemarks[1], kStartID);
    EXPECT_EQ(kml.track.size(), 1u);
    EXPECT_TRUE(kml.arrivalPoint.empty());
}

TEST_F(FlightRecorderTest, GPSBabelReadsTheSamePointsBackFromTheKML)
{
    if (!installed("gpsbabel"))
        GTEST_SKIP() << "gpsbabel is not installed (scripts/setup installs it)";
    auto recorder = makeRecorder();
    recorder->manualStart();
    std::vector<Fix> fixes;
    for (int i = 0; i < 20; ++i)
        fixes.push_back({43.6 + i * 0.001234, 7.2 + i * 0.002345, kStart + i, 100.0 + i * 7.5, 5, 8});
    record(*recorder, fixes);
    const std::string kmlPath = folder.file("flight.kml"), csvPath = folder.file("flight.csv");
    TemporaryFolder::write(kmlPath, kmlOf(*recorder, kStartID));
    const ShellCommand babel = ShellCommand::run("gpsbabel -t -i kml -f " + kmlPath + " -o unicsv -F " + csvPath);
    ASSERT_EQ(babel.status, 0) << babel.output;

    // unicsv: a header naming the columns, then one line per track point.
    std::istringstream csv(TemporaryFolder::read(csvPath));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    std::vector<std::string> header;
    {
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            header.push_back(field.substr(0, field.find_last_not_of("\r") + 1));
    }
    auto column = [&header](const char* name) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return int(i);
        return -1;
    };
    const int lat = column("Latitude"), lon = column("Longitude"), alt = column("Altitude");
    ASSERT_GE(lat, 0) << line;
    ASSERT_GE(lon, 0) << line;
    ASSERT_GE(alt, 0) << line;
    std::vector<std::vector<double>> points;
    while (std::getline(csv, line)) {
        std::vector<double> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, ','))
            fields.push_back(std::atof(field.c_str()));
        points.push_back(fields);
    }
    ASSERT_EQ(points.size(), fixes.size());
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_NEAR(points[i][lat], fixes[i].lat, 1e-6) << i;
        EXPECT_NEAR(points[i][lon], fixes[i].lon, 1e-6) << i;
        EXPECT_NEAR(points[i][alt], fixes[i].altitude, 0.05) << i;
    }
}

TEST_F(FlightRecorderTest, TheSQLiteToolReadsTheDatabaseTheRecorderWrites)
{
    if (!installed("sqlite3"))
        GTEST_SKIP() << "the sqlite3 tool is not installed (scripts/setup installs it)";
    {
        auto recorder = makeRecorder();
        recorder->manualStart();
        record(*recorder, kThreeFixes);
    }
    const ShellCommand tool = ShellCommand::run("sqlite3 -separator '|' " + path +
                             " \"SELECT flight_id, count(*), min(timestamp), max(altitude) FROM flightrecorder "
                             "GROUP BY flight_id; SELECT name FROM sqlite_master WHERE type='index' ORDER BY name;\"");
    ASSERT_EQ(tool.status, 0) << tool.output;
    EXPECT_EQ(tool.output, std::string(kStartID) + "|3|1367658770.0|60.125\nfidx\nmasteridx\ntsidx\n");

    // Reopened, the file keeps its rows and takes more.
    auto again = makeRecorder();
    again->manualStart();
    record(*again, {{43, 7, kStart + 500, 10, 5, 5}});
    // Started at the same moment, the recording goes on with the same flight.
    EXPECT_EQ(again->flightSamples(nsString(kStartID).get())->count(), 4u);
    EXPECT_EQ(again->availableFlights()->count(), 1u);
}

TEST_F(FlightRecorderTest, ReadersOnOtherThreadsSeeTheFlightGrowWhileFixesAreRecorded)
{
    CapturingDiagnostics diagnostics;  // a read locked out is logged
    auto recorder = makeRecorder();
    recorder->manualStart();
    record(*recorder, {kThreeFixes[0]});
    constexpr std::size_t kFixes = 60;
    std::vector<std::size_t> seen;
    bool stopped = false;
    std::atomic<bool> written{false};
    std::thread reader([&] {
        // Reads while the fixes go in, and once more when they are all in. A
        // read that meets the writer's lock for longer than the connection
        // waits gives an empty list, as any failed read does; it is left out.
        for (bool last = false; !last;) {
            last = written.load();
            const Ref<NSArray> samples = recorder->flightSamples(nsString(kStartID).get());
            if (samples->count() == 0)
                continue;
            seen.push_back(samples->count());
            for (std::size_t i = 0; i < samples->count(); ++i)
                ASSERT_EQ(valueOf(rowAt(samples.get(), i), "flight_id"), kStartID);
            if (!recorder->isRecording())
                stopped = true;
        }
    });
    for (std::size_t i = 0; i < kFixes; ++i)
        record(*recorder, {{43 + i * 1e-4, 7, kStart + 20 + double(i), 100, 5, 5}});
    written = true;
    reader.join();
    EXPECT_FALSE(stopped) << "the recording was never stopped";
    ASSERT_FALSE(seen.empty());
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]) << i;
    EXPECT_EQ(seen.back(), kFixes + 1);
}

TEST_F(FlightRecorderTest, TimesLeftOutMeanNoFlightInProgressAndTheTimeControllersTexts)
{
    auto recorder = makeRef<FlightRecorder>(nsString(path), FlightRecorderTimes{});
    EXPECT_FALSE(recorder->isRecording());
    record(*recorder, {kThreeFixes[0]});
    EXPECT_EQ(recorder->availableFlights()->count(), 0u);
    recorder->manualStart();
    record(*recorder, kThreeFixes);
    const Ref<NSArray> files = recorder->availableVirtualFiles();
    ASSERT_EQ(files->count(), 1u);
    // The short date style, then the UTC times of the first and last fix.
    EXPECT_TRUE(std::regex_match(valueOf(rowAt(files.get(), 0), "file_description"),
                                 std::regex(R"(5/[345]/13, 09:12 UTC - 09:15 UTC)")))
        << valueOf(rowAt(files.get(), 0), "file_description");
}

TEST_F(FlightRecorderTest, ADatabaseThatCannotBeCreatedRecordsAndListsNothing)
{
    CapturingDiagnostics diagnostics;
    auto recorder = makeRef<FlightRecorder>(nsString(folder.file("missing/FlightRecorder.sql")), times());
    recorder->manualStart();
    record(*recorder, kThreeFixes);
    EXPECT_EQ(recorder->availableFlights()->count(), 0u);
    EXPECT_EQ(recorder->flightSamples(nsString(kStartID).get())->count(), 0u);
    EXPECT_EQ(recorder->availableVirtualFiles()->count(), 0u);
    EXPECT_FALSE(recorder->deleteFlight(nsString(kStartID).get()));
    EXPECT_EQ(valueOf(recorder->flightInformation(nsString(kStartID).get()).get(), "duration"), "-:-");
    const auto records = diagnostics.records();
    ASSERT_FALSE(records.empty());
    EXPECT_NE(records.front().message.find("Unable to open db at path"), std::string::npos);
}

TEST_F(FlightRecorderTest, ImportTakesOnlyANavigationPlanAndHasNowhereToSaveIt)
{
    auto plist = [](Ref<NSObject> value) {
        Ref<NSError> error;
        return NSPropertyListSerialization::dataWithPropertyList(value.get(), &error);
    };
    auto withLegs = NSMutableDictionary::dictionaryWithCapacity(1);
    withLegs->setObject(NSMutableArray::arrayWithCapacity(0), nsString("Legs"));
    auto withoutLegs = NSMutableDictionary::dictionaryWithCapacity(1);
    withoutLegs->setObject(nsString("EDDH"), nsString("Name"));
    struct Case {
        Ref<NSData> bytes;
        const char* log;
    };
    const Case cases[] = {
        {NSData::dataWithBytes("not a list", 10), "Invalid file."},
        {plist(NSMutableArray::arrayWithCapacity(0)), "Invalid file."},
        {plist(withoutLegs), "Invalid file content."},
        {plist(withLegs), "Unable to save file."},
    };
    auto recorder = makeRecorder();
    for (const Case& c : cases) {
        ASSERT_TRUE(c.bytes) << c.log;
        Ref<NSString> log;
        EXPECT_FALSE(recorder->importItem(c.bytes.get(), nsString("plan").get(), &log)) << c.log;
        EXPECT_EQ(textOf(log.get()), c.log);
    }
    EXPECT_EQ(recorder->availableFlights()->count(), 0u);
}

// The sensors manager feeds whatever is the process's flight recording: the
// shared recorder must be it, or the recorder would never hear a fix.
TEST(FlightRecorderSharedTest, TheSharedRecorderIsTheProcesssFlightRecording)
{
    TemporaryDevice device;
    FlightRecorder* recorder = FlightRecorder::sharedRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(FlightRecorder::sharedRecorder(), recorder);
    EXPECT_EQ(FlightRecording::sharedRecording().get(), static_cast<FlightRecording*>(recorder));
}

}  // namespace
