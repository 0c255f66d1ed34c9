/*
 * Checks how OpenAir text turns into airspace items and then into database rows. The grammar tests
 * feed lists of lines straight to the parser and compare the finished items, the exact failure
 * text or the warnings raised on the way. The import tests write a whole file into a temporary
 * folder, run parseFile against a database made from the schema script, and read the rows back in
 * id order. Failure texts carry line numbers, so adding or moving a line in a test's input can
 * change the expected text.
 */
#include "pelindor/aerodata/OpenAirParser.h"

#include <gtest/gtest.h>

#include <fstream>

#include "pelindor/aerodata/AirspaceGrammarTestSupport.h"
#include "pelindor/aerodata/AirspaceDatabaseSchema.h"
#include "pelindor/aerodata/ZoneDrawingRecords.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/sql/SQLWrapper.h"

namespace {

using Kind = OutlineElement::Kind;

ParsedAirspaces parse(std::initializer_list<std::string> lines)
{
    return parseAirspaceLines<OpenAirParser>(lines);
}

TEST(OpenAirParserTest, ClassOrNameAlreadySetBeginsTheNextZone)
{
    // Both orders describe the same pair of zones. With the name first, "AC D" fills the open
    // class of ALPHA, and "AN BRAVO CTR" starts a zone because ALPHA already has a name; with the
    // class first, "AC D" does so because the class is taken.
    for (bool nameFirst : {false, true}) {
        const ParsedAirspaces parsed = nameFirst
            ? parse({"* before any zone", "AH FL 95", "AN ALPHA CTR", "AC D", "AN BRAVO CTR", "AC C"})
            : parse({"AC C", "AN ALPHA CTR", "AC D", "AN BRAVO CTR"});
        // An assertion rather than an expectation, since the lines below index both items.
        ASSERT_EQ(parsed.items.size(), 2u) << "name first: " << nameFirst;
        EXPECT_EQ(*parsed.items[0].name, "ALPHA CTR");
        EXPECT_EQ(*parsed.items[0].airspaceClass, nameFirst ? 4 : 3);
        EXPECT_FALSE(parsed.items[0].upper) << "the AH line before the first zone is ignored";
        EXPECT_EQ(*parsed.items[1].name, "BRAVO CTR");
        EXPECT_EQ(*parsed.items[1].airspaceClass, nameFirst ? 3 : 4);
    }
}

// Codes follow the whole trimmed token, so "CTA" does not pass for C nor "Restricted" for R.
// Tokens outside the known set, an empty one included, give 0 and still count as a class that is
// set.
TEST(OpenAirParserTest, ClassTokensAreWholeWordsOfAnyCase)
{
    const struct {
        const char* token;
        int code;
    } cases[] = {
        {"UKN", 0}, {"GP", 19}, {"G", 7}, {"RMZ", 0}, {"tmz", 21}, {"FIR", 28}, {"NR", 27}, {"RCT", 26},
        {"MIL", 25}, {"TRA", 24}, {"TSA", 23}, {"CTR", 20}, {"R", 17}, {"Q", 16}, {"P", 18}, {"A", 1},
        {"B", 2}, {"C", 3}, {"d", 4}, {"E", 5}, {"F", 6}, {"W", 22}, {"Z", 8}, {"C  ", 3}, {"", 0},
        {"CTA", 0}, {"Restricted", 0},
    };
    for (const auto& c : cases) {
        // The "AN X" line joins the zone the class line opened, even when the class is 0. Were an
        // unknown class left unset, or the line skipped, the dereference below would have no value
        // to read.
        const ParsedAirspaces parsed = parse({std::string("AC ") + c.token, "AN X"});
        ASSERT_EQ(parsed.items.size(), 1u) << c.token;
        EXPECT_EQ(*parsed.items[0].airspaceClass, c.code) << "AC " << c.token;
    }
}

TEST(OpenAirParserTest, TextsAreTrimmedAndReadAsLatin1)
{
    // "AL" with nothing after it sets an empty lower limit, which differs from having no limit.
    // The SP and SB lines match nothing in the grammar and leave the zone as it is.
    const ParsedAirspaces parsed = parse({"AC R", "AN  Col de l\xE9 Tour \t", "AH   UNL ", "AL", "SP 0,1,0,0,0", "SB 255,0,0"});
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(*parsed.items[0].name, "Col de l\xC3\xA9 Tour");
    EXPECT_EQ(*parsed.items[0].upper, "UNL");
    EXPECT_EQ(*parsed.items[0].lower, "");
}

TEST(OpenAirParserTest, NamesAreUTF8WhenValidElseLatin1)
{
    // The choice of encoding is made once for the whole name. In the third case the lone E8 at the
    // end makes the text invalid, so the earlier bytes C3 A8 are read as two Latin-1 letters and
    // come out as C3 83 C2 A8. The literals are split before "bendorf" because a hex escape would
    // otherwise swallow the letters b and e that follow it.
    const struct {
        const char* line;
        const char* name;
    } cases[] = {
        {"AN Thu\xC3\xA8s", "Thu\xC3\xA8s"},                // UTF-8 stays as it is
        {"AN Thu\xE8s", "Thu\xC3\xA8s"},                    // Latin-1
        {"AN \xC3\xA8 \xE8", "\xC3\x83\xC2\xA8 \xC3\xA8"},  // not valid UTF-8 as a whole: Latin-1
        {"AN \xE2\x80\x94 D\xC3\xBC" "bendorf", "\xE2\x80\x94 D\xC3\xBC" "bendorf"},
    };
    for (const auto& c : cases) {
        const ParsedAirspaces parsed = parse({"AC R", c.line});
        ASSERT_EQ(parsed.items.size(), 1u) << c.line;
        EXPECT_EQ(*parsed.items[0].name, c.name) << c.line;
    }
}

TEST(OpenAirParserTest, Coordinates)
{
    // Range checks apply to the value after the carry: 179:59:60 becomes 179:60, then 180, and
    // reads, whereas 90:00:60 becomes 90 degrees 1 minute and fails. Only an exact 60 carries, so
    // 60.5 is refused in seconds and in decimal minutes. The two missing-colon texts differ by a
    // comma after the line number, and the comparison is exact.
    const struct {
        const char* text;
        double lat, lon;
        const char* failure;  // null when the text reads
    } cases[] = {
        {"47:30:00 N 008:30:00 E", 47.5, 8.5, nullptr},
        {"47:30.5 N 008:30.5 E", 47 + 30.5 / 60, 8 + 30.5 / 60, nullptr},
        {"45:02:39.58 N 005:30:00 W", 45 + 2 / 60.0 + 39.58 / 3600, -5.5, nullptr},
        {"47:30:00S 008:30:00W", -47.5, -8.5, nullptr},
        {"47:30:00 n 008:30:00 e * a comment", 47.5, 8.5, nullptr},
        {"49:35.250N 6:07.125E", 49 + 35.25 / 60, 6 + 7.125 / 60, nullptr},
        {"47:30:00 N", 0, 0, "Parse error at line 2"},
        {"47:30:00 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"47 N 008:30:00 E", 0, 0, "Parse error at line 2, missing : in latitude coordinates"},
        {"47:30:00 N 8 E", 0, 0, "Parse error at line 2 missing : in longitude coordinates"},
        {"47:75:00 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        // A second or minute of 60 carries; 61 and above do not read.
        {"48:54:60 N 14:07:57 E", 48 + 55 / 60.0, 14 + 7 / 60.0 + 57 / 3600.0, nullptr},
        {"48:60:00 N 14:07:57 E", 49, 14 + 7 / 60.0 + 57 / 3600.0, nullptr},
        {"47:30:00 N 008:59:60 W", 47.5, -9, nullptr},
        {"47:60.0 N 008:60 E", 48, 9, nullptr},
        {"89:60:00 N 179:59:60 E", 90, 180, nullptr},
        {"48:54:61 N 14:07:57 E", 0, 0, "Parse error at line 2"},
        {"48:54:60.5 N 14:07:57 E", 0, 0, "Parse error at line 2"},
        {"48:61:00 N 14:07:57 E", 0, 0, "Parse error at line 2"},
        {"47:30:00 N 008:30:61 E", 0, 0, "Parse error at line 2"},
        {"47:60.5 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"90:00:60 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"47:30:00:10 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"47.5:30 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"47:30.5.5 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"91:00:00 N 008:30:00 E", 0, 0, "Parse error at line 2"},
        {"47:30:00 N 181:00:00 E", 0, 0, "Parse error at line 2"},
        {"47:30:00 N 008:30:00 E X", 0, 0, "Parse error at line 2"},
    };
    for (const auto& c : cases) {
        const ParsedAirspaces parsed = parse({"AN ZONE", std::string("DP ") + c.text});
        if (c.failure) {
            EXPECT_EQ(parsed.failure, c.failure) << c.text;
            // A refused coordinate adds no point, so there is nothing further to compare.
            continue;
        }
        ASSERT_EQ(parsed.failure, "") << c.text;
        ASSERT_EQ(parsed.items.at(0).polygon.size(), 1u);
        EXPECT_NEAR(parsed.items[0].polygon[0].lat, c.lat, 1e-12) << c.text;
        EXPECT_NEAR(parsed.items[0].polygon[0].lon, c.lon, 1e-12) << c.text;
    }
}

TEST(OpenAirParserTest, LabelLastOneWins)
{
    const ParsedAirspaces parsed = parse({"AN ZONE", "AT 47:00:00 N 008:00:00 E", "AT 47:10.5 N 008:20:00 E"});
    ASSERT_EQ(parsed.items.size(), 1u);
    // 47:10.5 is 47 + 10.5 / 60 = 47.175, from the second AT line; the first label is overwritten,
    // not kept beside it.
    EXPECT_NEAR(*parsed.items[0].labelLat, 47.175, 1e-12);
    EXPECT_NEAR(*parsed.items[0].labelLon, 8 + 1 / 3.0, 1e-12);
}

TEST(OpenAirParserTest, ArcsTurnAboutTheLastCentreOfTheirZone)
{
    // Each arc copies the centre in force at its own line. The second "V X=" therefore moves the
    // DB and DC elements to 47:10 but must leave the DA element at 47:30.5.
    const ParsedAirspaces parsed = parse({
        "AC D", "AN ALPHA",
        "DP 47:00:00 N 008:00:00 E",
        "V X=47:30.5 N 008:30.5 E",  // decimal minutes, not 30 minutes 5 seconds
        "DA 5,90,180",
        "V X=47:10:00 N 008:10:00 E",
        "DB 47:00:00 N 008:00:00 E, 47:10:00 N 008:20:00 E",
        "DC 2.5",
    });
    ASSERT_EQ(parsed.failure, "");
    const std::vector<OutlineElement>& outline = parsed.items.at(0).polygon;
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[1].kind, Kind::arcByAngles);
    EXPECT_NEAR(outline[1].lat, 47 + 30.5 / 60, 1e-12);
    EXPECT_NEAR(outline[1].lon, 8 + 30.5 / 60, 1e-12);
    // A DA radius is stored in metres: 5 nautical miles times 1852 is 9260.
    EXPECT_DOUBLE_EQ(outline[1].radius, 9260);
    EXPECT_DOUBLE_EQ(outline[1].sAngle, 90);
    EXPECT_DOUBLE_EQ(outline[1].eAngle, 180);
    EXPECT_EQ(outline[2].kind, Kind::arcByEndPoints);
    EXPECT_NEAR(outline[2].lat, 47 + 1 / 6.0, 1e-12);
    // For an arc by end points, lat and lon hold the centre, while slat and elon belong to the
    // start and the end of the arc.
    EXPECT_NEAR(outline[2].slat, 47, 1e-12);
    EXPECT_NEAR(outline[2].elon, 8 + 1 / 3.0, 1e-12);
    EXPECT_EQ(outline[3].kind, Kind::circle);
    EXPECT_NEAR(outline[3].lat, 47 + 1 / 6.0, 1e-12);
    // Unlike the DA radius, a circle's radius stays in nautical miles in the item; the import
    // turns it into metres later. Code that reads `radius` has to look at the kind first.
    EXPECT_DOUBLE_EQ(outline[3].radius, 2.5);
}

TEST(OpenAirParserTest, MalformedOutlineLinesStopTheFileAtTheirLine)
{
    const struct {
        std::initializer_list<std::string> lines;
        const char* failure;
    } cases[] = {
        {{"AN A", "V X=47:00:00 N 008:00:00 E", "DA 5,90"}, "Parse error at line 3"},
        {{"AN A", "V X=47:00:00 N 008:00:00 E", "DA 5,90,180,270"}, "Parse error at line 3"},
        {{"AN A", "V X=47:00:00 N 008:00:00 E", "DB 47:00:00 N 008:00:00 E"}, "Parse error at line 3"},
        {{"AN A", "V X=47:00:00 N 008:00:00 E",
          "DB 47:00:00 N 008:00:00 E, 47:10:00 N 008:10:00 E, 47:20:00 N 008:20:00 E"},
         "Parse error at line 3"},
        // An arc or circle needs a centre of its own zone, never the last point.
        {{"AN A", "DP 47:00:00 N 008:00:00 E", "DA 5,90,180"}, "Parse error at line 3"},
        {{"AN A", "DP 47:00:00 N 008:00:00 E", "DB 47:00:00 N 008:00:00 E, 47:10:00 N 008:10:00 E"},
         "Parse error at line 3"},
        {{"AN A", "V X=47:00:00 N 008:00:00 E", "DC 1", "AN B", "DC 1"}, "Parse error at line 5"},
        {{"AN A", "V X=47:00:00 N"}, "Parse error at line 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.lines).failure, c.failure);
}

TEST(OpenAirParserTest, DirectionHoldsUntilChangedOrTheNextZone)
{
    // Zone A has six arcs, and their directions are compared in order below. "V D = -" with blanks
    // must read like "V D=-", and the "V T=" line between two arcs must not disturb the direction.
    // Zone B repeats the centre because that is reset too, and gets a clockwise arc although A
    // ended counter-clockwise.
    const ParsedAirspaces parsed = parse({
        "AN A", "V X=47:00:00 N 008:00:00 E",
        "DA 1,0,90", "V D=-", "DA 1,90,180", "DA 1,180,270", "V D=+", "DA 1,270,0",
        "V D = -", "DA 1,0,10", "V T=0.1", "DA 1,10,20",
        "AN B", "V X=47:00:00 N 008:00:00 E", "DA 1,0,90",
    });
    ASSERT_EQ(parsed.failure, "");
    ASSERT_EQ(parsed.items.size(), 2u);
    std::vector<bool> directions;
    for (const OutlineElement& arc : parsed.items[0].polygon)
        directions.push_back(arc.clockwise);
    EXPECT_EQ(directions, (std::vector<bool> {true, false, false, true, false, false}));
    EXPECT_TRUE(parsed.items[1].polygon.at(0).clockwise);
}

TEST(OpenAirParserTest, CircleRadiusIsTheLeadingNumberAndColonsWarn)
{
    // Reading stops at the first character that cannot belong to a plain decimal number:
    // "47:30:00" gives 47 and "1e3" gives 1, not 1000. Text with no leading number gives a radius
    // of 0 without failing the file, and only a colon raises the warning.
    const struct {
        const char* value;
        double radius;
        bool warns;
    } cases[] = {
        {"2.5", 2.5, false}, {"47:30:00", 47, true}, {"abc", 0, false}, {"1e3", 1, false}, {"nan", 0, false},
    };
    for (const auto& c : cases) {
        // Made anew for each case and before the parse, so the count covers the warnings of this
        // case alone.
        CapturingDiagnostics diagnostics;
        const ParsedAirspaces parsed = parse({"AN A", "V X=47:00:00 N 008:00:00 E", std::string("DC ") + c.value});
        ASSERT_EQ(parsed.failure, "") << c.value;
        EXPECT_DOUBLE_EQ(parsed.items.at(0).polygon.at(0).radius, c.radius) << c.value;
        const auto records = diagnostics.records();
        if (c.warns) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].level, Diagnostics::Level::warning);
            // The text ends after "file " because the lines were fed directly and no file name was
            // set.
            EXPECT_EQ(records[0].message, "Warning : wrong DC value detected at line 3, file ");
        } else {
            EXPECT_TRUE(records.empty()) << c.value;
        }
    }
}

TEST(OpenAirParserTest, CommentsAndShortLinesAreSkipped)
{
    // The starred lines hold valid grammar on purpose. Reading "* AC A" would open an extra zone,
    // and reading "*AN hidden" would name the zone and push "AN SHOWN" into another one.
    const ParsedAirspaces parsed = parseAirspaceLines<OpenAirParser>(
        {"*", "* AC A", "AC C", "*AN hidden", "AN SHOWN", "DP 47:00:00 N 008:00:00 E", "D", ""}, "\n");
    ASSERT_EQ(parsed.items.size(), 1u);
    EXPECT_EQ(*parsed.items[0].name, "SHOWN");
    EXPECT_EQ(*parsed.items[0].airspaceClass, 3);
    EXPECT_EQ(parsed.items[0].polygon.size(), 1u);
}

// Gives each test its own database in its own folder. Members are destroyed in reverse order, so
// the database reference goes first, then the pool, and the folder last; keep that order when
// adding members.
class OpenAirImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = adoptRef(new SQLWrapper(BaseString::stringWithCString(folder.file("user.sql").c_str()),
                                           0x6 | SQLWrapper::kOpenAtConstruction,
                                           AirspaceDatabaseSchema::airspaceDatabaseScript()));
    }

    std::string write(const std::string& name, const std::string& text)
    {
        // Writing to a name already used replaces the old content, which lets a loop reuse one
        // file name. The stream is a temporary that closes at the end of its statement, so the
        // text is on disk before the path is returned.
        const std::string path = folder.file(name);
        std::ofstream(path) << text;
        return path;
    }

    // Every zone row, in the order written.
    std::vector<BaseDictionary*> rows()
    {
        BaseArray* all = nullptr;
        EXPECT_TRUE(database->exec("SELECT * FROM zones ORDER BY id", &all));
        // Holds plain pointers and takes no reference to the rows, so use them only within the
        // test that asked for them.
        std::vector<BaseDictionary*> result;
        for (BaseArray::ConstIterator it(all); it; it.next())
            result.push_back(static_cast<BaseDictionary*>(it.object()));
        return result;
    }

    static std::string text(BaseDictionary* row, const char* column)
    {
        // A column without a value reads as "(null)", which keeps it apart from an empty string.
        BaseString* value = row->stringForCStringKey(column, nullptr);
        return value ? std::string(value->view()) : "(null)";
    }

    // std::stod throws on "(null)", so a missing number fails the test instead of passing as 0.
    static double number(BaseDictionary* row, const char* column) { return std::stod(text(row, column)); }

    TemporaryFolder folder {"pelindor-openair-import"};
    BaseAutoreleasePool pool;
    BaseRef<SQLWrapper> database;
};

TEST_F(OpenAirImportTest, WritesEveryZoneWithANameAndALimit)
{
    // Four zones, of which the last two lack a limit and a name. The apostrophes in D'ALPHA and in
    // the tag would break a statement pasted together from text, so they show that values are
    // bound.
    const std::string path = write("Alps.txt",
                                   "* a circle of 5 NM\r\n"
                                   "AC CTR\r\nAN D'ALPHA\r\nAL SFC\r\nAH UNL\r\nAT 47:01:00 N 008:01:00 E\r\n"
                                   "V X=47:00:00 N 008:00:00 E\r\nDC 5\r\n"
                                   "AC R\r\nAN BRAVO\r\nAL 1500 m MSL\r\nAH FL 95\r\n"
                                   "DP 49:30:00 N 006:00:00 E\r\nV X=49:30:00 N 006:10:00 E\r\nV D=-\r\n"
                                   "DA 5,180,270\r\nDP 49:20:00 N 006:00:00 E\r\n"
                                   "AC D\r\nAN NO LIMITS\r\nDP 49:30:00 N 006:00:00 E\r\n"
                                   "AC D\r\nAH 2500\r\n");
    OpenAirParser parser;
    ASSERT_TRUE(parser.parseFile(path, database.get(), "Alps 'x'"));
    EXPECT_EQ(parser.failureReason(), "");
    const std::vector<BaseDictionary*> zones = rows();
    ASSERT_EQ(zones.size(), 2u) << "a zone with no limit and one with no name are left out";

    BaseDictionary* alpha = zones[0];
    EXPECT_EQ(text(alpha, "zone_name"), "D'ALPHA");
    EXPECT_EQ(text(alpha, "zone_class"), "20");
    EXPECT_EQ(text(alpha, "zone_lower"), "SFC");
    // An unlimited ceiling is stored as a number, so that the text and zone_max_alt agree.
    EXPECT_EQ(text(alpha, "zone_upper"), "60000 ft");
    EXPECT_EQ(text(alpha, "zone_min_alt"), "0");
    EXPECT_EQ(text(alpha, "zone_max_alt"), "60000");
    // The 5 NM circle at 47° N 8° E reaches 7.87777 to 8.12223 E and
    // 46.91663 to 47.08337 N; the box keeps four decimals rounded outward.
    EXPECT_NEAR(number(alpha, "zone_min_lon"), 7.8777, 1e-9);
    EXPECT_NEAR(number(alpha, "zone_min_lat"), 46.9166, 1e-9);
    EXPECT_NEAR(number(alpha, "zone_max_lon"), 8.1223, 1e-9);
    EXPECT_NEAR(number(alpha, "zone_max_lat"), 47.0834, 1e-9);
    EXPECT_EQ(text(alpha, "geoindextl"), "486");
    EXPECT_NEAR(number(alpha, "label_lat"), 47 + 1 / 60.0, 1e-9);
    EXPECT_NEAR(number(alpha, "label_lon"), 8 + 1 / 60.0, 1e-9);
    EXPECT_EQ(text(alpha, "zone_country"), "Alps");
    EXPECT_EQ(text(alpha, "custom"), "1");
    EXPECT_EQ(text(alpha, "user_tag"), "Alps 'x'");
    const auto circle = ZoneDrawingRecords::fromOutlineText(alpha->stringForCStringKey("zone_polygon", nullptr));
    ASSERT_TRUE(circle);
    // Drawing records take longitude before latitude, and the radius is now in metres: 5 times
    // 1852.
    EXPECT_EQ(*circle, std::vector<ZoneDrawingRecord> {ZoneDrawingRecord::circle(8, 47, 9260)});

    BaseDictionary* bravo = zones[1];
    EXPECT_EQ(text(bravo, "zone_class"), "17");
    // 1500 m is about 4921 ft, stored as 4900.
    EXPECT_EQ(text(bravo, "zone_lower"), "4900 ft");
    EXPECT_EQ(text(bravo, "zone_min_alt"), "4900");
    EXPECT_EQ(text(bravo, "zone_upper"), "FL 95");
    EXPECT_EQ(text(bravo, "zone_max_alt"), "9500");
    EXPECT_EQ(text(bravo, "label_lat"), "(null)");
    const auto outline = ZoneDrawingRecords::fromOutlineText(bravo->stringForCStringKey("zone_polygon", nullptr));
    ASSERT_TRUE(outline);
    // The first point of the outline becomes a move and the later one a line. The final false on
    // the arc is the "V D=-" direction.
    const std::vector<ZoneDrawingRecord> expected {
        ZoneDrawingRecord::moveTo(6, 49.5),
        ZoneDrawingRecord::arc(6 + 1 / 6.0, 49.5, 180, 270, 9260, false),
        ZoneDrawingRecord::lineTo(6, 49 + 1 / 3.0),
    };
    EXPECT_EQ(*outline, expected);
    // The counter-clockwise arc from south to west sweeps through east and
    // north: its box reaches 5 NM north and east of the centre.
    EXPECT_GT(number(bravo, "zone_max_lat"), 49.5 + 0.083);
    // 5 NM is 0.0833 degrees of latitude, and divided by the cosine of 49.5 degrees (0.649) it is
    // 0.1283 degrees of longitude; both bounds sit just below. Drawn clockwise, the arc would stay
    // south and west of its centre and miss them.
    EXPECT_GT(number(bravo, "zone_max_lon"), 6 + 1 / 6.0 + 0.128);
}

TEST_F(OpenAirImportTest, FailuresWriteNothing)
{
    // This row is in place before any import, so a rollback that removed too much would show as
    // well as one that removed too little.
    ASSERT_TRUE(database->exec("INSERT INTO zones (zone_name) VALUES ('kept')", nullptr));
    // The database refuses the second zone of a file.
    ASSERT_TRUE(database->exec("CREATE TRIGGER refuse BEFORE INSERT ON zones WHEN NEW.zone_name='REFUSED' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                               nullptr));
    // Each zone takes five lines, which gives the numbers expected below: after A and B the short
    // DA line is 5 + 5 + 4 = 14, and after A alone the cut-off point is 5 + 3 = 8.
    const std::string zone = "AC D\nAN %s\nAL SFC\nAH 2500\nDP 49:30:00 N 006:00:00 E\n";
    auto zoneNamed = [&](const char* name) {
        std::string text = zone;
        return text.replace(text.find("%s"), 2, name);
    };
    // Only a parse error gives a reason. In the REFUSED case the file parses and A comes before
    // the refused row, so leaving A out depends on the transaction being undone.
    const struct {
        std::string file;
        bool exists;
        const char* reason;
    } cases[] = {
        {zoneNamed("A") + zoneNamed("B") + "AC C\nAN C\nV X=49:30:00 N 006:10:00 E\nDA 5,90\n", true,
         "Parse error at line 14"},
        {zoneNamed("A") + "AC C\nAN C\nDP 49:30:00 N\n", true, "Parse error at line 8"},
        {zoneNamed("A") + zoneNamed("REFUSED") + zoneNamed("C"), true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const std::string path = c.exists ? write("bad.txt", c.file) : folder.file("missing.txt");
        OpenAirParser parser;
        EXPECT_FALSE(parser.parseFile(path, database.get(), "bad"));
        EXPECT_EQ(parser.failureReason(), c.reason);
        const std::vector<BaseDictionary*> zones = rows();
        ASSERT_EQ(zones.size(), 1u) << "nothing of the file stays: " << c.reason;
        EXPECT_EQ(text(zones[0], "zone_name"), "kept");
    }
    // The database takes files again after a refusal.
    OpenAirParser parser;
    // The trigger is still there but does not match this name. The count of 2 is the kept row plus
    // GOOD.
    EXPECT_TRUE(parser.parseFile(write("good.txt", zoneNamed("GOOD")), database.get(), "good"));
    EXPECT_EQ(rows().size(), 2u);
}

}  // namespace
