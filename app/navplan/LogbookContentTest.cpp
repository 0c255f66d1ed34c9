// What the logbook's root, year and month screens list and total, over a
// logbook of the test's own.
#include "app/navplan/LogbookContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "app/navplan/TimeController.h"
#include "platform/foundation/CivilTime.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

using V = FlightLogValues;

double at(long year, int month, int day, int hour = 10)
{
    CivilTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    return time.secondsSince1970(0);
}

// 2026-03-15 12:00 UTC.
const double kNow = at(2026, 3, 15, 12);

class LogbookContentTest : public ::testing::Test {
protected:
    LogbookContentTest() { logbook->initializeDB(); }

    void store(double blockOff, int blockMinutes, long long landings)
    {
        Ref<NSMutableDictionary> times = NSMutableDictionary::dictionaryWithCapacity(4);
        if (blockOff > 0)
            V::putDouble(times.get(), "blockOffDate", blockOff);
        if (blockMinutes > 0)
            V::putDouble(times.get(), "blockOnDate", blockOff + blockMinutes * 60);
        V::putInteger(times.get(), "landingCount", landings);
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(1);
        V::put(record.get(), "times", times);
        ASSERT_TRUE(logbook->updateRecord(record.get()));
    }

    LogbookContent loaded(int year, int month, long long initialMinutes = 0, long long initialLandings = 0)
    {
        LogbookContent content(year, month);
        content.load(*logbook, kNow, initialMinutes, initialLandings);
        return content;
    }

    static std::vector<std::string> periodsOf(const NSArray* periods)
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < periods->count(); ++i) {
            const auto* totals = dynamic_cast<const NSDictionary*>(periods->objectAtIndex(i).get());
            int year = 0, month = 0;
            LogsController::getYear(&year, &month, nullptr, V::doubleIn(totals, "periodStart"));
            texts.push_back(std::to_string(year) + "-" + std::to_string(month) + " " +
                            std::to_string(V::integerIn(totals, "landingCount")) + " ldg " +
                            std::to_string(static_cast<long long>(V::doubleIn(totals, "flightTime") / 60)) + " min");
        }
        return texts;
    }

    TemporaryDevice device;
    const Ref<LogsController> logbook = makeRef<LogsController>();
};

TEST_F(LogbookContentTest, TheRootListsThisMonthEarlierMonthsAndEarlierYearsAndTotalsThemAll)
{
    store(at(2026, 3, 2), 60, 1);
    store(at(2026, 3, 28), 45, 2);  // later this month than now: counted
    store(at(2026, 4, 2), 600, 9);  // next month: in nothing until it comes
    store(at(2026, 1, 10), 90, 3);
    store(at(2024, 3, 10), 30, 1);  // a year with March only
    store(at(2024, 3, 20), 30, 1);
    store(at(2022, 7, 1), 20, 1);
    store(at(2026, 2, 1), 0, 5);  // no block-on: listed in no total

    const LogbookContent root = loaded(0, 0, 125, 30);
    ASSERT_EQ(root.flightsThisMonth()->count(), 2u);
    EXPECT_EQ(periodsOf(root.previousFlightMonths()),
              (std::vector<std::string>{"2026-2 0 ldg 0 min", "2026-1 3 ldg 90 min"}))
        << "February's only flight has no block time: a row that counts nothing";
    EXPECT_EQ(periodsOf(root.previousFlightYears()),
              (std::vector<std::string>{"2024-1 2 ldg 60 min", "2022-1 1 ldg 20 min"}))
        << "2025 and 2023 have no flights";
    EXPECT_EQ(root.totalTimeInMinutes(), 125 + 60 + 45 + 90 + 60 + 20);
    EXPECT_EQ(root.totalLandings(), 30 + 1 + 2 + 3 + 2 + 1);

    const LogbookContent year2024 = loaded(2024, 0, 125, 30);
    EXPECT_EQ(periodsOf(year2024.previousFlightMonths()), (std::vector<std::string>{"2024-3 2 ldg 60 min"}));
    EXPECT_EQ(year2024.flightsThisMonth()->count(), 0u);
    EXPECT_EQ(year2024.totalTimeInMinutes(), 60) << "no earlier counts below the root";
    EXPECT_EQ(year2024.totalLandings(), 2);

    const LogbookContent april = loaded(2026, 4);
    EXPECT_EQ(april.flightsThisMonth()->count(), 1u);
    EXPECT_EQ(april.totalTimeInMinutes(), 600);
}

TEST_F(LogbookContentTest, WithoutFlightsTheTotalsAreTheEarlierCounts)
{
    const LogbookContent root = loaded(0, 0, 125, 30);
    EXPECT_EQ(root.flightsThisMonth()->count() + root.previousFlightMonths()->count() +
                  root.previousFlightYears()->count(),
              0u);
    EXPECT_EQ(root.totalLandings(), 30);
    EXPECT_EQ(TimeController::formattedTotalForDelta(root.totalTimeInMinutes() * 60.0), "02:05");
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithBool(true), nsString("timeTotalAsDecimal"));
    EXPECT_EQ(TimeController::formattedTotalForDelta(root.totalTimeInMinutes() * 60.0), "2.08");
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(nsString("timeTotalAsDecimal").get());

    // The controller reads the counts from the settings.
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(125),
                                                      nsString("flightTimeInitialCount"));
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(30),
                                                      nsString("landingsInitialCount"));
    logbook->loadDBContent();
    EXPECT_EQ(logbook->content().totalTimeInMinutes(), 125);
    EXPECT_EQ(logbook->content().totalLandings(), 30);
}

TEST_F(LogbookContentTest, ADeletedFlightLeavesTheTotalsOnlyWhenItCounted)
{
    store(at(2026, 3, 2), 90, 2);
    store(at(2026, 3, 3), 0, 4);  // no block-on
    LogbookContent root = loaded(0, 0, 10, 1);
    ASSERT_EQ(root.totalTimeInMinutes(), 100);
    ASSERT_EQ(root.totalLandings(), 3);
    // Newest first: the flight without block-on, then the 1:30 one.
    ASSERT_TRUE(root.removeFlight(0));
    EXPECT_EQ(root.totalTimeInMinutes(), 100);
    EXPECT_EQ(root.totalLandings(), 3);
    ASSERT_TRUE(root.removeFlight(0));
    EXPECT_EQ(root.totalTimeInMinutes(), 10);
    EXPECT_EQ(root.totalLandings(), 1);
    EXPECT_FALSE(root.removeFlight(0));
}

TEST_F(LogbookContentTest, AnEmptyAddedEntryIsInNoMonthButInTheExport)
{
    store(0, 0, 1);
    const LogbookContent root = loaded(0, 0);
    EXPECT_EQ(root.flightsThisMonth()->count(), 0u);
    EXPECT_EQ(root.totalLandings(), 0);
    EXPECT_EQ(logbook->allFlights()->count(), 1u);
    const Ref<NSData> file = logbook->logsToFile();
    const std::string text(static_cast<const char*>(file->bytes()), file->length());
    EXPECT_NE(text.find("\n-\t\t\t-\t-\t\t-\t-\t1\t- : -\t- : -\t\t\n"), std::string::npos) << text;
}

}  // namespace
