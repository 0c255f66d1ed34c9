#include "app/navplan/LogbookContent.h"

#include <cmath>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"

namespace {

using V = FlightLogValues;

const NSDictionary* timesOf(const NSDictionary* record)
{
    return dynamic_cast<const NSDictionary*>(V::objectIn(record, "times").get());
}

// The period totals from one month up to another, added when the period has rows.
void addPeriod(NSMutableArray* periods, LogsController& logbook, int month, int year, int toMonth, int toYear)
{
    if (Ref<NSDictionary> totals = logbook.totalsFromMonth(month, year, toMonth, toYear))
        periods->addObject(totals);
}

}  // namespace

LogbookContent::LogbookContent(int year, int month)
    : year_(year), month_(month), flightsThisMonth_(NSMutableArray::arrayWithCapacity(0)),
      previousFlightMonths_(NSMutableArray::arrayWithCapacity(0)),
      previousFlightYears_(NSMutableArray::arrayWithCapacity(0))
{
}

long long LogbookContent::blockMinutes(const NSDictionary* record)
{
    const NSDictionary* times = timesOf(record);
    const double blockOff = V::doubleIn(times, "blockOffDate");
    const double blockOn = V::doubleIn(times, "blockOnDate");
    if (!(blockOff > 0) || !(blockOn > 0))
        return 0;
    const double minutes = std::trunc(blockOn / 60) - std::trunc(blockOff / 60);
    return std::isfinite(minutes) ? static_cast<long long>(minutes) : 0;
}

long long LogbookContent::landingsOf(const NSDictionary* record)
{
    return V::integerIn(timesOf(record), "landingCount");
}

void LogbookContent::load(LogsController& logbook, double now, long long initialMinutes, long long initialLandings)
{
    flightsThisMonth_ = NSMutableArray::arrayWithCapacity(0);
    previousFlightMonths_ = NSMutableArray::arrayWithCapacity(12);
    previousFlightYears_ = NSMutableArray::arrayWithCapacity(0);
    const auto takeMonth = [&](int month, int year) {
        logbook.createFlightsForMonth(month, year);
        const Ref<NSArray> flights = logbook.flightsThisMonth();
        for (std::size_t i = 0; flights && i < flights->count(); ++i)
            flightsThisMonth_->addObject(flights->objectAtIndex(i));
    };
    if (month_ != 0) {
        takeMonth(month_, year_);
    } else if (year_ != 0) {
        for (int month = 12; month >= 1; --month)
            addPeriod(previousFlightMonths_.get(), logbook, month, year_, month + 1, year_);
    } else {
        int thisYear = 0, thisMonth = 0;
        LogsController::getYear(&thisYear, &thisMonth, nullptr, now);
        takeMonth(thisMonth, thisYear);
        for (int month = thisMonth - 1; month >= 1; --month)
            addPeriod(previousFlightMonths_.get(), logbook, month, thisYear, month + 1, thisYear);
        const double oldest = logbook.oldestBlockOffDate();
        int firstYear = 1970;
        if (oldest != 0)
            LogsController::getYear(&firstYear, nullptr, nullptr, oldest);
        for (int year = thisYear - 1; year >= firstYear; --year)
            addPeriod(previousFlightYears_.get(), logbook, 1, year, 1, year + 1);
    }
    computeTotal(initialMinutes, initialLandings);
}

void LogbookContent::computeTotal(long long initialMinutes, long long initialLandings)
{
    long long minutes = isRoot() ? initialMinutes : 0;
    long long landings = isRoot() ? initialLandings : 0;
    for (std::size_t i = 0; i < flightsThisMonth_->count(); ++i) {
        const auto* record = dynamic_cast<const NSDictionary*>(flightsThisMonth_->objectAtIndex(i).get());
        if (blockMinutes(record) >= 1) {
            minutes += blockMinutes(record);
            landings += landingsOf(record);
        }
    }
    for (const NSArray* periods : {previousFlightMonths_.get(), previousFlightYears_.get()})
        for (std::size_t i = 0; i < periods->count(); ++i) {
            const auto* totals = dynamic_cast<const NSDictionary*>(periods->objectAtIndex(i).get());
            minutes = static_cast<long long>(V::doubleIn(totals, "flightTime") / 60 + static_cast<double>(minutes));
            landings += V::integerIn(totals, "landingCount");
        }
    totalTimeInMinutes_ = minutes;
    totalLandings_ = landings;
}

Ref<NSDictionary> LogbookContent::removeFlight(std::size_t index)
{
    if (index >= flightsThisMonth_->count())
        return nullptr;
    Ref<NSDictionary> record = dynamic_cast<NSDictionary*>(flightsThisMonth_->objectAtIndex(index).get());
    if (blockMinutes(record.get()) >= 1) {
        totalTimeInMinutes_ -= blockMinutes(record.get());
        totalLandings_ -= landingsOf(record.get());
    }
    flightsThisMonth_->removeObjectAtIndex(index);
    return record;
}
