#include "tools/flight/LogbookSeed.h"

#include <gtest/gtest.h>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/LogsController.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/testing/NSStringText.h"

namespace {

using V = FlightLogValues;

TEST(LogbookSeedTest, TwoMonthsAndAPastYearOfMarkedFlightsReadBackThroughTheLogbook)
{
    TemporaryFolder output {"logbook-seed"};
    const double now = 1781341200;  // 2026-06-13 09:00:00 UTC
    for (bool synthetic : {false, true}) {
        const std::string path = output.path() + "/logbook.sql";
        ASSERT_TRUE(LogbookSeed::write(path, now, synthetic));

        TemporaryDevice device;
        std::filesystem::create_directories(device.home() + "/Documents");
        std::filesystem::copy_file(path, device.home() + "/Documents/logbook.sql");
        auto logbook = makeRef<LogsController>();
        logbook->initializeDB();
        Ref<NSArray> all = logbook->allFlights();
        ASSERT_EQ(static_cast<int>(all->count()), LogbookSeed::flightCount());
        for (std::size_t i = 0; i < all->count(); ++i) {
            const auto* times = dynamic_cast<const NSDictionary*>(
                V::objectIn(dynamic_cast<const NSDictionary*>(all->objectAtIndex(i).get()), "times").get());
            EXPECT_EQ(textOf(V::stringIn(dynamic_cast<const NSDictionary*>(all->objectAtIndex(i).get()), "remarks").get()),
                      "Synthetic — not for navigation");
            EXPECT_EQ(V::stringIn(times, "departure")->text()[0] == 'X', synthetic);
        }
        logbook->createFlightsForMonth(6, 2026);
        EXPECT_EQ(logbook->flightsThisMonth()->count(), 4u);
        logbook->createFlightsForMonth(5, 2026);
        EXPECT_EQ(logbook->flightsThisMonth()->count(), 4u);
        Ref<NSDictionary> pastYear = logbook->totalsFromMonth(1, 2025, 1, 2026);
        ASSERT_TRUE(pastYear);
        EXPECT_EQ(V::integerIn(pastYear.get(), "flightsCount"), 3);
        EXPECT_EQ(V::integerIn(pastYear.get(), "landingCount"), 6);
    }
}

}  // namespace
