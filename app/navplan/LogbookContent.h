#pragma once

#include <cstddef>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/Ref.h"

class LogsController;

// What one logbook screen shows, without its table: the "FLIGHTS" of a
// month, the period totals of "MONTHS" and "YEARS", and the "TOTALS" row.
//
//   root (year 0)        this month's flights (UTC), the earlier months of
//                        this year and the earlier years that have flights,
//                        totals from the earlier counts up;
//   year Y (month 0)     the months of Y that have flights, December first;
//   month M of year Y    the month's flights.
//
// A flight counts in a total when its block time is a whole minute or more.
class LogbookContent {
public:
    // The root, a year (month 0) or a month.
    explicit LogbookContent(int year = 0, int month = 0);

    int controllerYear() const noexcept { return year_; }
    int controllerMonth() const noexcept { return month_; }
    // Another screen's period; the lists stay until the next load.
    void setPeriod(int year, int month) noexcept { year_ = year, month_ = month; }
    bool isRoot() const noexcept { return year_ == 0; }

    // Reads the screen's lists from the logbook as they stand at `now`
    // (seconds since 1970), then the totals: on the root from the counts
    // flown before the logbook was kept.
    void load(LogsController& logbook, double now, long long initialMinutes, long long initialLandings);
    void computeTotal(long long initialMinutes, long long initialLandings);

    NSArray* flightsThisMonth() const noexcept { return flightsThisMonth_.get(); }
    NSArray* previousFlightMonths() const noexcept { return previousFlightMonths_.get(); }
    NSArray* previousFlightYears() const noexcept { return previousFlightYears_.get(); }
    long long totalTimeInMinutes() const noexcept { return totalTimeInMinutes_; }
    long long totalLandings() const noexcept { return totalLandings_; }

    // Takes the flight off "FLIGHTS" and out of the totals it counted in
    // (the caller deletes its row); nil for an index out of range.
    Ref<NSDictionary> removeFlight(std::size_t index);

    // Whole minutes from block off to block on (each truncated to its minute); 0 without both.
    static long long blockMinutes(const NSDictionary* record);
    static long long landingsOf(const NSDictionary* record);

private:
    int year_;
    int month_;
    Ref<NSMutableArray> flightsThisMonth_;
    Ref<NSMutableArray> previousFlightMonths_;
    Ref<NSMutableArray> previousFlightYears_;
    long long totalTimeInMinutes_ = 0;
    long long totalLandings_ = 0;
};
