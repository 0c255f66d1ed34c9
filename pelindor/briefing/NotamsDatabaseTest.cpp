#include "pelindor/briefing/NotamsDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/sql/SQLWrapper.h"
#include "qlx/testing/BaseStringText.h"
#include "qlx/testing/NotificationCounter.h"

namespace {

double utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    BaseDate date(0.0);
    date.setComponents(year, month, day, hour, minute, second);
    return date.seconds();
}

BaseDictionary* json(const char* text)
{
    return dynamic_cast<BaseDictionary*>(parseJson(baseString(text)));
}

BaseArray* texts(const std::vector<const char*>& items)
{
    auto* array = new (0) BaseArray();
    for (const char* item : items)
        array->addObject(baseString(item));
    return array;
}

std::vector<std::pair<double, double>> pairsOf(const BaseArray* periods)
{
    std::vector<std::pair<double, double>> pairs;
    for (uint32_t i = 0; i < periods->count(); ++i) {
        auto* pair = dynamic_cast<BaseArray*>(periods->objectAtIndex(i));
        pairs.emplace_back(dynamic_cast<BaseNumber*>(pair->objectAtIndex(0))->doubleValue(),
                           dynamic_cast<BaseNumber*>(pair->objectAtIndex(1))->doubleValue());
    }
    return pairs;
}

std::string field(const BaseObject* row, const char* key)
{
    return textOf(BaseDictionary::stringForCStringKey(dynamic_cast<const BaseDictionary*>(row), key, nullptr));
}

double number(const BaseObject* row, const char* key)
{
    return std::strtod(field(row, key).c_str(), nullptr);
}

// ---- the texts of a message -------------------------------------------------------------

struct CoordinateCase {
    const char* text;
    bool latitude;
    double expected;
};

TEST(NotamTexts, CoordinatesReadDegreesAndDecimalMinutesWithTheirHemisphere)
{
    BaseAutoreleasePool pool;
    constexpr double bad = NotamsDatabase::kUnreadableCoordinate;
    const CoordinateCase cases[] = {
        {"46:14.00N", true, 46 + 14.0 / 60},
        {"46:14.30S", true, -(46 + 14.3 / 60)},
        {"46\xC2\xB0" "14.00'N", true, 46 + 14.0 / 60},  // a degree sign and a prime
        {"006:06.50E", false, 6 + 6.5 / 60},
        {"006:06.50W", false, -(6 + 6.5 / 60)},
        {"179:59.00W", false, -(179 + 59.0 / 60)},
        {"46:14.00", true, bad},       // no hemisphere letter
        {"4614.00N", true, bad},       // no separator
        {"46:14:00N", true, bad},      // two separators
        {"46\xC2\xB0" "14:00N", true, bad},
        {"200:00.00E", false, bad},    // beyond 180
        {"95:00.00N", true, bad},      // beyond 90
        {"46:14.00E", true, bad},      // a longitude's letter on a latitude
        {"inf:0N", true, bad},
        {"nan:0N", true, bad},
        {"", true, bad},
        {"N", true, bad},
    };
    for (const CoordinateCase& c : cases) {
        const double value = c.latitude ? NotamsDatabase::parseLatitude(baseString(c.text))
                                        : NotamsDatabase::parseLongitude(baseString(c.text));
        EXPECT_NEAR(value, c.expected, 1e-9) << c.text;
    }
    EXPECT_EQ(NotamsDatabase::parseLatitude(nullptr), bad);
}

TEST(NotamTexts, DateTextsReadAsUtcOrMinusOne)
{
    BaseAutoreleasePool pool;
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"15-Dec-2026 10:30 UTC", utc(2026, 12, 15, 10, 30)},
        {"01-Jan-2027 00:00 UTC EST", utc(2027, 1, 1, 0, 0)},
        {"29-Feb-2028 23:59 Z", utc(2028, 2, 29, 23, 59)},
        {"15-Dec-2026 10:30", -1.0},            // two words
        {"15-DEC-2026 10:30 UTC", -1.0},        // month in capitals
        {"15-Dec-2026 10:30 UTC A B", -1.0},    // five words
        {"15/Dec/2026 10:30 UTC", -1.0},
        {"15-Dec-2026 1030 UTC", -1.0},
        {"15-Dec-2026  10:30 UTC", -1.0},       // two blanks make an empty word
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotamsDatabase::parseNotamDate(baseString(c.text)), c.expected) << c.text;
}

TEST(NotamTexts, MonthNamesAreExact)
{
    EXPECT_EQ(NotamsDatabase::monthNumber("Jan"), 1);
    EXPECT_EQ(NotamsDatabase::monthNumber("Dec"), 12);
    EXPECT_EQ(NotamsDatabase::monthNumber("dec"), -1);
    EXPECT_EQ(NotamsDatabase::monthNumber("Decem"), -1);
    EXPECT_EQ(NotamsDatabase::monthNumber(""), -1);
}

struct PeriodCase {
    const char* name;
    std::vector<const char*> texts;
    std::vector<std::pair<double, double>> periods;
};

TEST(NotamTexts, PeriodsOfDatesPermanenceAndDayLists)
{
    BaseAutoreleasePool pool;
    const double past = BaseDate::kDistantPastSeconds;
    const double future = BaseDate::kDistantFutureSeconds;
    const PeriodCase cases[] = {
        {"date range", {"15-Dec-2026 10:00 UTC to 16-Dec-2026 12:00 UTC"},
         {{utc(2026, 12, 15, 10, 0), utc(2026, 12, 16, 12, 0)}}},
        {"PERM end", {"15-Dec-2026 10:00 UTC to PERM"}, {{utc(2026, 12, 15, 10, 0), future}}},
        {"PERM start", {"PERM to 16-Dec-2026 12:00 UTC"}, {{past, utc(2026, 12, 16, 12, 0)}}},
        {"unreadable start is accepted", {"someday to 16-Dec-2026 12:00 UTC"}, {{-1.0, utc(2026, 12, 16, 12, 0)}}},
        {"unreadable end fails", {"15-Dec-2026 10:00 UTC to someday"}, {}},
        {"unreadable end after PERM start is accepted", {"PERM to someday"}, {{past, -1.0}}},
        {"end equal to start fails", {"15-Dec-2026 10:00 UTC to 15-Dec-2026 10:00 UTC"}, {}},
        {"no separator", {"15-Dec-2026 10:00 UTC"}, {}},
        {"day list",
         {"08:00 - 17:30 on [02 , 04-06 , Dec 2026]"},
         {{utc(2026, 12, 2, 8, 0), utc(2026, 12, 2, 17, 30)},
          {utc(2026, 12, 4, 8, 0), utc(2026, 12, 4, 17, 30)},
          {utc(2026, 12, 5, 8, 0), utc(2026, 12, 5, 17, 30)},
          {utc(2026, 12, 6, 8, 0), utc(2026, 12, 6, 17, 30)}}},
        {"a range running backwards adds nothing", {"08:00 - 09:00 on [06-04 , 07 , Jan 2027]"},
         {{utc(2027, 1, 7, 8, 0), utc(2027, 1, 7, 9, 0)}}},
        {"a time range across midnight ends before it starts", {"22:00 - 02:00 on [03 , Feb 2027]"},
         {{utc(2027, 2, 3, 22, 0), utc(2027, 2, 3, 2, 0)}}},
        {"a month-long range of billions adds nothing", {"08:00 - 09:00 on [1-2000000000 , 07 , Jan 2027]"},
         {{utc(2027, 1, 7, 8, 0), utc(2027, 1, 7, 9, 0)}}},
        {"no day before the month", {"08:00 - 09:00 on [Jan 2027]"}, {}},
        {"month in capitals", {"08:00 - 09:00 on [03 , JAN 2027]"}, {}},
        {"no brackets", {"08:00 - 09:00 on 03 , Jan 2027"}, {}},
        {"bad time range", {"0800-0900 on [03 , Jan 2027]"}, {}},
        {"skipped text, read text",
         {"garbage", "15-Dec-2026 10:00 UTC to 15-Dec-2026 11:00 UTC"},
         {{utc(2026, 12, 15, 10, 0), utc(2026, 12, 15, 11, 0)}}},
        {"sorted ascending",
         {"20-Dec-2026 10:00 UTC to 20-Dec-2026 11:00 UTC", "15-Dec-2026 10:00 UTC to 15-Dec-2026 11:00 UTC"},
         {{utc(2026, 12, 15, 10, 0), utc(2026, 12, 15, 11, 0)}, {utc(2026, 12, 20, 10, 0), utc(2026, 12, 20, 11, 0)}}},
    };
    for (const PeriodCase& c : cases) {
        const NotamsDatabase::Periods read = NotamsDatabase::parsePeriods(texts(c.texts));
        EXPECT_EQ(pairsOf(read.periods), c.periods) << c.name;
        double begin = NotamsDatabase::kNoBegin;
        double end = NotamsDatabase::kNoEnd;
        for (const auto& [start, stop] : c.periods) {
            begin = std::min(begin, start);
            end = std::max(end, stop);
        }
        EXPECT_EQ(read.begin, begin) << c.name;
        EXPECT_EQ(read.end, end) << c.name;
    }
}

TEST(NotamTexts, FormattedDates)
{
    BaseAutoreleasePool pool;
    EXPECT_EQ(textOf(formatNotamDate(nullptr)), "unknown");
    EXPECT_EQ(textOf(formatNotamDate(BaseDate::distantPast())), "PERM");
    EXPECT_EQ(textOf(formatNotamDate(BaseDate::distantFuture())), "PERM");
    EXPECT_EQ(textOf(formatNotamDate(new (0) BaseDate(utc(2026, 3, 7, 5, 9, 59)))), "2026-03-07 05:09 UTC");
}

// ---- the store --------------------------------------------------------------------------

// The store in a temporary folder, on a clock of the test's own: now is
// 2026-12-15 12:00:01 UTC unless a test moves it.
class NotamsDatabaseTest : public EventLoopTest {
protected:
    NotamsDatabaseTest()
    {
        now_ = utc(2026, 12, 15, 12, 0, 1);
        BaseDate::setClock([] { return now_; });
    }
    ~NotamsDatabaseTest() override { BaseDate::setClock(nullptr); }

    void openStore()
    {
        store = adoptRef(new NotamsDatabase());
        ASSERT_TRUE(store->open(folderText()));
    }
    BaseString* folderText() { return baseString(folder.path()); }

    // Rows of SQL run on a connection of the test's own.
    BaseArray* rowsOf(const char* sql)
    {
        BaseRef<SQLWrapper> reader = adoptRef(
            new SQLWrapper(baseString(folder.file(NotamsDatabase::kFileName)), 0x1 | SQLWrapper::kOpenAtConstruction,
                           nullptr));
        auto* rows = new (0) BaseArray();
        EXPECT_TRUE(reader->exec(sql, &rows)) << sql;
        return rows;
    }
    std::vector<std::string> column(const char* sql, const char* key)
    {
        std::vector<std::string> values;
        BaseArray* rows = rowsOf(sql);
        for (uint32_t i = 0; i < rows->count(); ++i)
            values.push_back(field(rows->objectAtIndex(i), key));
        return values;
    }

    // A NOTAM at the point, valid over the period text.
    static std::string notam(const char* id, const char* latitude, const char* longitude, const char* period,
                             double radius = 5)
    {
        return std::string("{\"type\":\"NOTAM\",\"longID\":\"") + id + "\",\"latitude\":\"" + latitude +
               "\",\"longitude\":\"" + longitude + "\",\"itemD\":[\"" + period + "\"],\"itemE\":\"TEXT " + id +
               "\",\"radius\":" + std::to_string(radius) + "}";
    }
    static std::string answer(const std::vector<std::string>& messages)
    {
        std::string joined;
        for (const std::string& message : messages)
            joined += (joined.empty() ? "" : ",") + message;
        return "{\"aerodromes\":[{\"ICAOCode\":\"LSGG\",\"messages\":[" + joined + "]}]}";
    }
    bool store1(const char* briefing, const std::vector<std::string>& messages)
    {
        return store->storeBriefing(baseString(briefing), json(answer(messages).c_str()));
    }

    static inline double now_ = 0;
    BaseAutoreleasePool pool;
    TemporaryFolder folder {"notams"};
    BaseRef<NotamsDatabase> store;
};

TEST_F(NotamsDatabaseTest, StoresTheNotamsOfAnAnswerOnce)
{
    openStore();
    NotificationCounter changes(baseString(NotamsDatabase::kChangeNotification));
    BaseDictionary* reply = json(R"({
      "aerodromes": [
        {"ICAOCode": "LSGG", "messages": [
          {"type": "NOTAM", "latitude": "46:14.00N", "longitude": "006:06.50E", "longID": "A1234/26",
           "itemB": "15-Dec-2026 11:00 UTC", "itemC": "15-Dec-2026 13:00 UTC", "itemE": "RWY 05/23 CLSD", "radius": 5},
          {"type": "SNOWTAM", "latitude": "46:14.00N", "longitude": "006:06.50E", "longID": "S1/26"},
          {"type": "NOTAM", "latitude": "46:14.00", "longitude": "006:06.50E", "longID": "A9/26",
           "itemB": "15-Dec-2026 11:00 UTC", "itemC": "PERM"}
        ]},
        {"ICAOCode": "LFSB", "messages": []}
      ],
      "FIR": [
        {"ICAOCode": "YBBB", "messages": [
          {"type": "NOTAM", "latitude": "33:52.00S", "longitude": "151:12.50W", "longID": "B77/26",
           "itemD": ["01-Dec-2026 00:00 UTC to PERM"], "itemE": "OBST", "radius": "12.5"}
        ]}
      ]})");
    ASSERT_NE(reply, nullptr);
    // The SNOWTAM fails the result; the unreadable position is skipped.
    EXPECT_FALSE(store->storeBriefing(baseString("2026-12-15_11-00-00.plbr"), reply));
    EXPECT_EQ(changes.count, 1);

    BaseArray* rows = rowsOf("SELECT * FROM notams ORDER BY notam_id");
    ASSERT_EQ(rows->count(), 2u);
    BaseObject* a = rows->objectAtIndex(0);
    EXPECT_EQ(field(a, "briefing_id"), "2026-12-15_11-00-00.plbr");
    EXPECT_EQ(field(a, "notam_id"), "A1234/26");
    EXPECT_EQ(field(a, "location_indicator"), "LSGG");
    EXPECT_EQ(field(a, "location_unique_id"), "46.233x6.108");
    EXPECT_NEAR(number(a, "latitude"), 46 + 14.0 / 60, 1e-9);
    EXPECT_NEAR(number(a, "longitude"), 6 + 6.5 / 60, 1e-9);
    const double d = 5.0 / 60;
    const double e = d / std::cos((46 + 14.0 / 60) * M_PI / 180);
    EXPECT_NEAR(number(a, "min_lat"), 46 + 14.0 / 60 - d, 1e-9);
    EXPECT_NEAR(number(a, "max_lat"), 46 + 14.0 / 60 + d, 1e-9);
    EXPECT_NEAR(number(a, "min_lon"), 6 + 6.5 / 60 - e, 1e-9);
    EXPECT_NEAR(number(a, "max_lon"), 6 + 6.5 / 60 + e, 1e-9);
    EXPECT_EQ(number(a, "begin_period"), utc(2026, 12, 15, 11, 0));
    EXPECT_EQ(number(a, "end_period"), utc(2026, 12, 15, 13, 0));
    EXPECT_EQ(field(a, "raw_notam"), "RWY 05/23 CLSD");
    BaseArray* detailed = dynamic_cast<BaseArray*>(parseJson(baseString(field(a, "detailed_periods"))));
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(pairsOf(detailed),
              (std::vector<std::pair<double, double>> {{utc(2026, 12, 15, 11, 0), utc(2026, 12, 15, 13, 0)}}));

    BaseObject* b = rows->objectAtIndex(1);
    EXPECT_EQ(field(b, "location_indicator"), "YBBB");
    EXPECT_NEAR(number(b, "latitude"), -(33 + 52.0 / 60), 1e-9);
    EXPECT_NEAR(number(b, "longitude"), -(151 + 12.5 / 60), 1e-9);
    EXPECT_EQ(number(b, "radius"), 12.5);
    EXPECT_EQ(number(b, "begin_period"), utc(2026, 12, 1, 0, 0));
    EXPECT_EQ(number(b, "end_period"), BaseDate::kDistantFutureSeconds);

    // The same id again: nothing written, nothing posted, and true.
    EXPECT_TRUE(store->storeBriefing(baseString("2026-12-15_11-00-00.plbr"), reply));
    EXPECT_EQ(rowsOf("SELECT * FROM notams")->count(), 2u);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(column("SELECT * FROM briefings", "briefing_id"), std::vector<std::string> {"2026-12-15_11-00-00.plbr"});

    EXPECT_FALSE(store->storeBriefing(baseString("other.plbr"), nullptr));
}

TEST_F(NotamsDatabaseTest, OpeningPurgesWhatEndedMoreThanADayAgo)
{
    openStore();
    ASSERT_TRUE(store1("a.plbr", {notam("OLD", "46:00.00N", "006:00.00E", "10-Dec-2026 10:00 UTC to 14-Dec-2026 12:00 UTC"),
                                  notam("KEPT", "46:00.00N", "006:00.00E", "10-Dec-2026 10:00 UTC to 14-Dec-2026 12:01 UTC"),
                                  "{\"type\":\"NOTAM\",\"longID\":\"NONE\",\"latitude\":\"46:00.00N\","
                                  "\"longitude\":\"006:00.00E\"}"}));
    // Neither itemD nor readable itemB/itemC: stored with bounds no window matches.
    EXPECT_EQ(column("SELECT notam_id FROM notams WHERE begin_period > 1e308 AND end_period < 1e-300", "notam_id"),
              std::vector<std::string> {"NONE"});

    NotificationCounter changes(baseString(NotamsDatabase::kChangeNotification));
    openStore();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(column("SELECT notam_id FROM notams", "notam_id"), std::vector<std::string> {"KEPT"});
    // The briefing stays recorded.
    EXPECT_EQ(rowsOf("SELECT * FROM briefings")->count(), 1u);
}

TEST_F(NotamsDatabaseTest, TheTimeFlagKeepsWhatIsValidWithinTheNextHour)
{
    openStore();
    // Now is 12:00:01.
    ASSERT_TRUE(store1("a.plbr",
                       {notam("RUNNING", "46:00.00N", "006:00.00E", "15-Dec-2026 11:00 UTC to 15-Dec-2026 13:00 UTC"),
                        notam("SOON", "46:10.00N", "006:10.00E", "15-Dec-2026 12:50 UTC to 15-Dec-2026 14:00 UTC"),
                        notam("LATER", "46:20.00N", "006:20.00E", "15-Dec-2026 13:01 UTC to 15-Dec-2026 14:00 UTC"),
                        notam("ENDED", "46:30.00N", "006:30.00E", "15-Dec-2026 10:00 UTC to 15-Dec-2026 12:00 UTC"),
                        notam("ENDING", "46:40.00N", "006:40.00E", "15-Dec-2026 10:00 UTC to 15-Dec-2026 12:01 UTC")}));
    const auto ids = [](BaseArray* rows, const char* key) {
        std::vector<std::string> found;
        for (uint32_t i = 0; i < rows->count(); ++i)
            found.push_back(field(rows->objectAtIndex(i), key));
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(ids(store->getNotamsAround(6.3, 46.3, 100000, true), "notam_id"),
              (std::vector<std::string> {"ENDING", "RUNNING", "SOON"}));
    EXPECT_EQ(ids(store->getNotamsAround(6.3, 46.3, 100000, false), "notam_id"),
              (std::vector<std::string> {"ENDED", "ENDING", "LATER", "RUNNING", "SOON"}));
    EXPECT_EQ(ids(store->getNotamLocationsInBox(5, 45, 7, 47, true), "location_unique_id"),
              (std::vector<std::string> {"46.000x6.000", "46.167x6.167", "46.667x6.667"}));
    EXPECT_EQ(store->getNotamLocationsInBox(5, 45, 7, 47, false)->count(), 5u);
    // The centre test of the radius query is on the centre alone.
    EXPECT_EQ(ids(store->getNotamsAround(6.0, 46.0, 1000, false), "notam_id"), std::vector<std::string> {"RUNNING"});
}

TEST_F(NotamsDatabaseTest, BoxQueryOneRowPerCentreWithTheLargestRadius)
{
    openStore();
    const char* period = "15-Dec-2026 11:00 UTC to 15-Dec-2026 13:00 UTC";
    // The first two agree to three decimals (46.2331 and 46.2334).
    ASSERT_TRUE(store1("a.plbr", {notam("SMALL", "46:13.99N", "006:00.00E", period, 2),
                                  notam("LARGE", "46:14.00N", "006:00.00E", period, 8),
                                  notam("HUGE", "47:00.00N", "007:00.00E", period, 999)}));
    BaseArray* rows = store->getNotamLocationsInBox(5, 45, 8, 48, true);
    ASSERT_EQ(rows->count(), 1u);
    EXPECT_EQ(field(rows->objectAtIndex(0), "location_unique_id"), "46.233x6.000");
    EXPECT_EQ(number(rows->objectAtIndex(0), "MAX(radius)"), 8);
    EXPECT_NEAR(number(rows->objectAtIndex(0), "max_lat"), 46 + 14.0 / 60 + 8.0 / 60, 1e-9);
    // A radius of 999 or more is no map area, but is a NOTAM near the point.
    EXPECT_EQ(store->getNotamsAround(7, 47, 1000, true)->count(), 1u);
    // A box that only the large NOTAM's box reaches (its edge lies 8 NM out).
    EXPECT_EQ(store->getNotamLocationsInBox(6.1, 46.3, 6.3, 46.5, true)->count(), 1u);
    EXPECT_EQ(store->getNotamLocationsInBox(6.1, 46.4, 6.3, 46.5, true)->count(), 0u);
}

TEST_F(NotamsDatabaseTest, DeletingABriefingTakesOnlyItsNotams)
{
    openStore();
    const char* period = "15-Dec-2026 11:00 UTC to 15-Dec-2026 13:00 UTC";
    // Ids come from file names of shared documents: a quote is plain text.
    ASSERT_TRUE(store1("it's.plbr", {notam("A", "46:00.00N", "006:00.00E", period)}));
    ASSERT_TRUE(store1("x' OR '1'='1", {notam("B", "46:00.00N", "006:00.00E", period)}));
    ASSERT_TRUE(store1("kept.plbr", {notam("C", "46:00.00N", "006:00.00E", period)}));
    NotificationCounter changes(baseString(NotamsDatabase::kChangeNotification));
    store->deleteBriefing(baseString("x' OR '1'='1"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(column("SELECT notam_id FROM notams ORDER BY notam_id", "notam_id"),
              (std::vector<std::string> {"A", "C"}));
    store->deleteBriefing(baseString("it's.plbr"));
    EXPECT_EQ(column("SELECT notam_id FROM notams", "notam_id"), std::vector<std::string> {"C"});
    EXPECT_EQ(column("SELECT briefing_id FROM briefings", "briefing_id"), std::vector<std::string> {"kept.plbr"});
    // Its record went too: the briefing can be stored again.
    ASSERT_TRUE(store1("it's.plbr", {notam("A", "46:00.00N", "006:00.00E", period)}));
    EXPECT_EQ(rowsOf("SELECT * FROM notams")->count(), 2u);
}

}  // namespace
