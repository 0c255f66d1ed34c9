// The logbook's texts and month files, read back by python3's csv and
// html.parser, and the import of the layouts found in the wild.
#include "app/navplan/LogbookExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/navplan/DeviceTimeZone.h"
#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "app/testing/EnglishTexts.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/testing/ShellCommand.h"

namespace {

using V = FlightLogValues;

// 2013-03-31 23:30:00 UTC, which is already April east of Greenwich.
constexpr double kMarch31Late = 1364772600;
// 2013-04-05 09:30:00 UTC.
constexpr double kApril5 = 1365154200;

// One value carries the four characters the text layout escapes, the ones HTML has to escape, a
// single quote that would end an SQL literal, and multi-byte UTF-8, so one remark exercises both
// writers and the storage.
const std::string kAwkwardRemark = "Tab\there, line\nbreak, CR\rend, back\\slash, <b> & \"Zürich – 東京\", pilot's";

// Comparing hex keeps line breaks and tabs inside a value from being mistaken for the separators
// of the scripts' output. The loop variable is unsigned because a negative char would widen to
// "ffffffc3" and be cut to "ff"; as it is, "ü" gives "c3bc".
std::string hexOf(const std::string& text)
{
    std::string hex;
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    return hex;
}

std::string textOf(const NSData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<none>";
}

std::string valueOf(const NSDictionary* record, const char* key)
{
    const Ref<NSString> text = V::stringIn(record, key);
    return text ? text->text() : "<none>";
}

class LogbookExchangeTest : public ::testing::Test {
protected:
    // Runs after the members are made, so the table exists before a test stores its first flight.
    LogbookExchangeTest() { logbook->initializeDB(); }

    // A flight stored as the time log stores one; departure and arrival
    // left out when empty.
    void store(double blockOff, double blockOn, long long landings, const std::string& remark = "",
               const std::string& crew = "", const std::string& departure = "LFMN")
    {
        Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(8);
        V::putDouble(times.get(), "blockOffDate", blockOff);
        // A block-on of 0 stores a flight that has its block-off time and no other; the three
        // remaining columns stay unset.
        if (blockOn > 0) {
            // Five minutes of taxiing at each end make the flight time ten minutes shorter than
            // the block time: 5400 seconds between the blocks read as 01:30 and 01:20.
            V::putDouble(times.get(), "takeOffDate", blockOff + 300);
            V::putDouble(times.get(), "landingDate", blockOn - 300);
            V::putDouble(times.get(), "blockOnDate", blockOn);
        }
        V::putInteger(times.get(), "landingCount", landings);
        // An empty departure leaves the arrival out as well, which gives the tests a flight
        // without aerodromes.
        if (!departure.empty()) {
            V::put(times.get(), "departure", nsString(departure));
            V::put(times.get(), "arrival", nsString("LFMD"));
        }
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
        V::put(record.get(), "times", times);
        V::put(record.get(), "aircraft_callsign", nsString("F-GABC"));
        V::put(record.get(), "remarks", nsString(remark));
        V::put(record.get(), "crew", nsString(crew));
        // The record has no "id", so updateRecord inserts a new row. The assertion ends only this
        // helper when it fails; the test itself goes on.
        ASSERT_TRUE(logbook->updateRecord(record.get()));
    }

    // Every flight, oldest first by block-off time.
    Ref<NSArray> flights()
    {
        // The query sorts newest first, so the list is turned round. Flights with the same
        // block-off time have no fixed order between them, and tests must not count on one.
        Ref<NSArray> newestFirst = logbook->allFlights();
        Ref<NSMutableArray> oldestFirst = NSMutableArray::arrayWithCapacity(newestFirst->count());
        for (std::size_t i = newestFirst->count(); i-- > 0;)
            oldestFirst->addObject(newestFirst->objectAtIndex(i));
        return oldestFirst;
    }
    // The pointer is borrowed from the list, so the list has to be kept in a variable for as long
    // as the record is used. Null when the entry is no dictionary.
    const NSDictionary* flightAt(const NSArray* list, std::size_t index)
    {
        return dynamic_cast<const NSDictionary*>(list->objectAtIndex(index).get());
    }
    // Times and the landing count are found only inside "times" in a record read back, so this
    // serves for "landingCount" too.
    static double timeOf(const NSDictionary* record, const char* key)
    {
        return V::doubleIn(dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get()), key);
    }

    bool import(const std::string& text, std::string* message = nullptr)
    {
        Ref<NSString> log;
        const bool imported = logbook->importItem(NSData::dataWithBytes(text.data(), text.size()).get(), nullptr, &log);
        if (message)
            *message = log ? log->text() : "<none>";
        return imported;
    }

    // Binary mode keeps CR and LF as given. The stream is a temporary that closes at the end of
    // its statement, so the bytes are on disk before a script opens the path.
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = device.home() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Declared first because members are made in order and destroyed in reverse: the device's home
    // and the English texts are there before the logbook is constructed, and outlast it.
    TemporaryDevice device;
    EnglishTexts texts;
    const Ref<LogsController> logbook = makeRef<LogsController>();
};

TEST_F(LogbookExchangeTest, MonthFilesReadByPythonsCsvGiveTheStoredRecordsBack)
{
    // Block-off at 23:30 on 31 March and block-on at 01:00 on 1 April: the flight belongs to March
    // by its block-off time alone.
    store(kMarch31Late, kMarch31Late + 5400, 2, kAwkwardRemark, "Anne\nBob");
    store(kApril5, kApril5 + 3600, 1, "", "", "");
    store(kApril5 + 86400, kApril5 + 86400 + 1800, 3, "plain remark");

    const Ref<NSArray> files = logbook->availableVirtualFiles();
    ASSERT_EQ(files->count(), 2u);
    const auto* march = flightAt(files.get(), 0);
    EXPECT_EQ(valueOf(march, "file_name"), "March 2013");
    EXPECT_EQ(valueOf(march, "file_id"), "2013-03");
    EXPECT_EQ(valueOf(march, "file_description"), "1 flight");
    EXPECT_EQ(valueOf(flightAt(files.get(), 1), "file_description"), "2 flights");

    // python3's csv with the tab dialect, our four escapes undone, every field as hex.
    const std::string script = writeFile("read.py",
                                         "import csv, re, sys\n"
                                         "codes = {'t': '\\t', 'r': '\\r', 'n': '\\n', '\\\\': '\\\\'}\n"
                                         "for path in sys.argv[1:]:\n"
                                         "    with open(path, newline='', encoding='utf-8') as f:\n"
                                         "        rows = list(csv.reader(f, dialect='excel-tab', quoting=csv.QUOTE_NONE))\n"
                                         "    for row in rows[1:]:\n"
                                         "        fields = [re.sub(r'\\\\([trn\\\\])', lambda m: codes[m.group(1)], v) "
                                         "for v in row]\n"
                                         "        print(len(fields), '|'.join(v.encode().hex() for v in fields))\n");
    // The script reads with quoting off, so the quotation marks of the remark come through as
    // plain characters. A line break left unescaped would split the row and change its field
    // count.
    const std::string marchFile = writeFile("march.txt", textOf(logbook->virtualItemForID(nsString("2013-03").get()).get()));
    const std::string aprilFile = writeFile("april.txt", textOf(logbook->virtualItemForID(nsString("2013-04").get()).get()));
    const ShellCommand read = ShellCommand::run("python3 '" + script + "' '" + marchFile + "' '" + aprilFile + "'");
    ASSERT_EQ(read.status, 0) << read.output;

    // Builds what the script prints for a row: the field count, a space, then the fields in hex
    // joined by bars.
    const auto line = [](std::vector<std::string> fields) {
        std::string hex = std::to_string(fields.size()) + " ";
        for (std::size_t i = 0; i < fields.size(); ++i)
            hex += (i ? "|" : "") + hexOf(fields[i]);
        return hex + "\n";
    };
    // The rows follow block-off time within each month. The flight stored without aerodromes is
    // written with "?" in both places, and the March times after midnight still stand on the line
    // dated the 31st.
    const std::string expected =
        line({"2013/03/31", "F-GABC", "LFMN", "23:30 UTC", "23:35 UTC", "LFMD", "00:55 UTC", "01:00 UTC", "2",
              "01:20", "01:30", "Anne\nBob", kAwkwardRemark}) +
        line({"2013/04/05", "F-GABC", "?", "09:30 UTC", "09:35 UTC", "?", "10:25 UTC", "10:30 UTC", "1", "00:50",
              "01:00", "", ""}) +
        line({"2013/04/06", "F-GABC", "LFMN", "09:30 UTC", "09:35 UTC", "LFMD", "09:55 UTC", "10:00 UTC", "3",
              "00:20", "00:30", "", "plain remark"});
    EXPECT_EQ(read.output, expected);
}

TEST_F(LogbookExchangeTest, AMonthFileUploadedAgainAddsTheSameFlightsOnceMore)
{
    store(kMarch31Late, kMarch31Late + 5400, 2, kAwkwardRemark, "Anne\nBob");
    store(kApril5, kApril5 + 3600, 1, "", "", "");
    for (const char* month : {"2013-03", "2013-04"}) {
        // The file goes back in exactly as it was written, so escaping and unescaping have to
        // cancel out for the awkward remark to survive.
        const Ref<NSData> file = logbook->virtualItemForID(nsString(month).get());
        Ref<NSString> log;
        ASSERT_TRUE(logbook->importItem(file.get(), nullptr, &log)) << month;
        EXPECT_FALSE(log) << "no message on success";
    }
    const Ref<NSArray> all = flights();
    ASSERT_EQ(all->count(), 4u);
    std::vector<std::string> departures;
    std::vector<double> blockOns;
    // Four flights sorted by block-off time put the March pair at 0 and 1 and the April pair at 2
    // and 3. Original and copy tie within a pair, so values that differ are collected and sorted
    // before they are compared.
    for (std::size_t copy : {0u, 1u}) {
        const NSDictionary* first = flightAt(all.get(), copy);
        EXPECT_EQ(timeOf(first, "blockOffDate"), kMarch31Late);
        blockOns.push_back(timeOf(first, "blockOnDate"));
        EXPECT_EQ(valueOf(first, "remarks"), kAwkwardRemark);
        EXPECT_EQ(valueOf(first, "crew"), "Anne\nBob");
        const NSDictionary* second = flightAt(all.get(), 2 + copy);
        EXPECT_EQ(timeOf(second, "blockOffDate"), kApril5);
        departures.push_back(valueOf(second, "departure"));
    }
    std::sort(departures.begin(), departures.end());
    EXPECT_EQ(departures, (std::vector<std::string>{"<none>", "?"})) << "the original has none, the copy \"?\"";
    // The copy's times all take its line's date: the block-on after midnight lands on the 31st.
    std::sort(blockOns.begin(), blockOns.end());
    EXPECT_EQ(blockOns, (std::vector<double>{kMarch31Late + 5400 - 86400, kMarch31Late + 5400}));
}

TEST_F(LogbookExchangeTest, ImportReadsTheDateFormsAndLeavesBadTimesOut)
{
    struct Case {
        const char* date;
        // Tells the forms that are read from those that are not: too few parts, dashes as
        // separators, a month 0 and an empty field give no date.
        double blockOff;  // 0: no times stored
    };
    const std::vector<Case> cases = {
        {"2013/04/05", kApril5}, {"04/05/13", kApril5}, {"05.04.13", kApril5},  {"5.4.2013", kApril5},
        {"1/2", 0},              {"2013-04-05", 0},     {"0/5/13", 0},         {"", 0},
    };
    // The rows differ in the date alone. An unreadable date does not refuse its line: the flight
    // is imported with its other fields and without a block-off time.
    for (const Case& c : cases) {
        const std::string text = std::string("date\tacft\tblock-off time\tldgs\tremark\n") + c.date +
                                 "\tF-GABC\t09:30 UTC\t2\tit's fine\n";
        ASSERT_TRUE(import(text)) << c.date;
    }
    const Ref<NSArray> newestFirst = logbook->allFlights();
    ASSERT_EQ(newestFirst->count(), cases.size());
    int dated = 0;
    for (std::size_t i = 0; i < newestFirst->count(); ++i) {
        const NSDictionary* record = flightAt(newestFirst.get(), i);
        EXPECT_EQ(valueOf(record, "remarks"), "it's fine") << "a single quote imports intact";
        EXPECT_EQ(valueOf(record, "aircraft_callsign"), "F-GABC");
        const double blockOff = timeOf(record, "blockOffDate");
        EXPECT_TRUE(blockOff == kApril5 || blockOff == 0) << blockOff;
        dated += blockOff == kApril5;
    }
    // Four of the eight dates are readable, and they name the same day in year-first, month-first
    // and day-first order.
    EXPECT_EQ(dated, 4);
}

TEST_F(LogbookExchangeTest, ImportTakesCrLfLinesAnyColumnOrderAndSkipsShortLines)
{
    // The columns are found by their names in the header. The second data line has two fields
    // where four are named, and the last is empty; neither adds a flight.
    ASSERT_TRUE(import("remark\tldgs\tdate\tblock-on time\r\n"
                       "with CR LF\t4\t2013/04/05\t10:30\r\n"
                       "a line\tof too few fields\r\n"
                       "\r\n"));
    const Ref<NSArray> all = logbook->allFlights();
    ASSERT_EQ(all->count(), 1u);
    EXPECT_EQ(valueOf(flightAt(all.get(), 0), "remarks"), "with CR LF") << "the remark loses only the CR";
    // "10:30" is read as UTC without the suffix, one hour after kApril5's 09:30.
    EXPECT_EQ(timeOf(flightAt(all.get(), 0), "blockOnDate"), kApril5 + 3600);
    EXPECT_EQ(timeOf(flightAt(all.get(), 0), "landingCount"), 4);

    EXPECT_TRUE(import("acft\tremark\nF-GABC\tno date column\n")) << "accepted, nothing imported";
    EXPECT_EQ(logbook->allFlights()->count(), 1u);
}

TEST_F(LogbookExchangeTest, ImportFailuresSayWhyAndKeepTheLinesBefore)
{
    std::string message;
    // A caller that wants no reason may pass null for it; the failure is still reported through
    // the result.
    EXPECT_FALSE(logbook->importItem(nullptr, nullptr, nullptr));
    Ref<NSString> log;
    EXPECT_FALSE(logbook->importItem(nullptr, nullptr, &log));
    EXPECT_EQ(log ? log->text() : "<none>", "Invalid file.");
    // A header with no line after it counts as empty, although the text itself has characters.
    EXPECT_FALSE(import("date\tacft", &message));
    EXPECT_EQ(message, "Empty file.");

    // A logbook that refuses one remark: the line before it stays, the one after never comes.
    ASSERT_TRUE(logbook->db()->executeQuery(
        nsString("CREATE TRIGGER refuse BEFORE INSERT ON flights WHEN NEW.remarks='refused' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
            .get(),
        nullptr));
    EXPECT_FALSE(import("date\tremark\n2013/04/05\tkept\n2013/04/05\trefused\n2013/04/05\tnever\n", &message));
    EXPECT_EQ(message, "Syntax error at line 3");
    const Ref<NSArray> all = logbook->allFlights();
    // One flight shows both halves of the rule: the insert before the failure was committed, and
    // the line after it was not attempted.
    ASSERT_EQ(all->count(), 1u);
    EXPECT_EQ(valueOf(flightAt(all.get(), 0), "remarks"), "kept");
}

TEST_F(LogbookExchangeTest, ALateMarchFlightBelongsToMarchInEveryZone)
{
    store(kMarch31Late, kMarch31Late + 1800, 1);
    // The zones reach from fourteen hours ahead of UTC to eleven behind. At 23:30 UTC it is
    // already 1 April in Kiritimati, so a month taken from local time would move the flight.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "Europe/Paris", "America/New_York"}) {
        DeviceTimeZone deviceZone(zone);
        const Ref<NSArray> files = logbook->availableVirtualFiles();
        ASSERT_EQ(files->count(), 1u) << zone;
        EXPECT_EQ(valueOf(flightAt(files.get(), 0), "file_id"), "2013-03") << zone;
        // The leading line feed ties the date to the start of a flight's line, so a match
        // elsewhere in the text would not count.
        EXPECT_NE(textOf(logbook->virtualItemForID(nsString("2013-03").get()).get()).find("\n2013/03/31\t"),
                  std::string::npos)
            << zone;
        EXPECT_EQ(textOf(logbook->virtualItemForID(nsString("2013-04").get()).get()), LogbookExchange::kHeader) << zone;
        // The mail's attachment dates it the same, and reads back to the same instant.
        EXPECT_NE(textOf(logbook->logsToFile().get()).find("\n2013/03/31\t"), std::string::npos) << zone;
    }
    EXPECT_FALSE(logbook->deleteVirtualItemWithID(nsString("2013-13").get()));
    // A valid month without flights deletes nothing and still succeeds, unlike the month 13 before
    // it.
    ASSERT_TRUE(logbook->deleteVirtualItemWithID(nsString("2013-04").get()));
    EXPECT_EQ(logbook->allFlights()->count(), 1u) << "April holds none of it";
    ASSERT_TRUE(logbook->deleteVirtualItemWithID(nsString("2013-03").get()));
    EXPECT_EQ(logbook->allFlights()->count(), 0u);
}

TEST_F(LogbookExchangeTest, AMonthIdThatIsNoMonthReadsAndDeletesNothing)
{
    // These two flights sit where a lenient reading would land: "2013-02-01" or "2013-2x" in
    // February 2013, and "2013-13" carried over into January 2014.
    store(kMarch31Late - 40 * 86400, kMarch31Late - 40 * 86400 + 1800, 1);  // February 2013
    store(kMarch31Late + 300 * 86400, kMarch31Late + 300 * 86400 + 1800, 1);  // January 2014
    for (const char* id : {"2013-0", "2013-13", "2014-00", "2013-2x", "2013", "-2013-02", "2013-02-01", "0-02", "x",
                           "", "2013-%32"}) {
        EXPECT_FALSE(logbook->virtualItemForID(nsString(id).get())) << id;
        EXPECT_FALSE(logbook->deleteVirtualItemWithID(nsString(id).get())) << id;
    }
    // Both neighbours are still there after the whole list of ids was tried for deletion.
    EXPECT_EQ(logbook->allFlights()->count(), 2u);
    EXPECT_NE(textOf(logbook->virtualItemForID(nsString("2013-2").get()).get()), LogbookExchange::kHeader)
        << "an unpadded month still names it";
}

TEST_F(LogbookExchangeTest, TheMailBodyReadByHtmlParserHasThirteenEscapedCellsARow)
{
    store(kMarch31Late, kMarch31Late + 5400, 2, kAwkwardRemark, "Anne\nBob");
    // Without a block-on time the row must still have thirteen cells. The "&amp;" is part of the
    // remark itself, so it has to come back as those five characters and not as a single
    // ampersand.
    store(kApril5, 0, 1, "<script>&amp;</script>");
    const std::string html = writeFile("body.html", logbook->logsToHTML()->text());
    // The parser turns character references back into characters, and a tag met inside a cell is
    // added to its text, so markup left unescaped would change the remark that is printed. The
    // thirteenth cell is the remark.
    const std::string script = writeFile("cells.py",
                                         "import sys\n"
                                         "from html.parser import HTMLParser\n"
                                         "class Cells(HTMLParser):\n"
                                         "    def __init__(self):\n"
                                         "        super().__init__(convert_charrefs=True)\n"
                                         "        self.rows, self.cell = [], None\n"
                                         "    def handle_starttag(self, tag, attrs):\n"
                                         "        if tag == 'tr': self.rows.append([])\n"
                                         "        elif tag == 'td': self.cell = ''\n"
                                         "        elif self.cell is not None: self.cell += '<' + tag + '>'\n"
                                         "    def handle_endtag(self, tag):\n"
                                         "        if tag == 'td': self.rows[-1].append(self.cell); self.cell = None\n"
                                         "    def handle_data(self, data):\n"
                                         "        if self.cell is not None: self.cell += data\n"
                                         "p = Cells()\n"
                                         "p.feed(open(sys.argv[1], encoding='utf-8', newline='').read())\n"
                                         "for row in p.rows:\n"
                                         "    print(len(row), row[12].encode().hex())\n");
    const ShellCommand read = ShellCommand::run("python3 '" + script + "' '" + html + "'");
    ASSERT_EQ(read.status, 0) << read.output;
    // Newest first: the April flight, then the March one.
    EXPECT_EQ(read.output, "13 " + hexOf("Remarks") + "\n13 " + hexOf("<script>&amp;</script>") + "\n13 " +
                               hexOf(kAwkwardRemark) + "\n");
}

}  // namespace
