#include "app/navplan/TimeController.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeControllerTest, FlightTimesAreUTCHoursAndMinutes)
{
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {1367658760, "09:12 UTC"}, {1367625600, "00:00 UTC"}, {1367711999, "23:59 UTC"}, {0, "-"}, {-5, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeController::formatFlightTime(NSNumber::numberWithDouble(c.seconds).get()), c.text) << c.seconds;
    EXPECT_EQ(TimeController::formatFlightTime(nullptr), "-");
}

TEST(TimeControllerTest, FlightDatesInTheShortStyle)
{
    // Noon UTC: the same day in the system zone of any machine within eleven hours.
    EXPECT_EQ(TimeController::formatFlightDate(NSNumber::numberWithDouble(1367668800).get()), "5/4/13");
    EXPECT_EQ(TimeController::formatFlightDate(nullptr), "-");
}

TEST(TimeControllerTest, TheBlockOffDateMarksAFlightInProgress)
{
    TimeController* controller = TimeController::currentFlightSharedTimerController();
    EXPECT_EQ(controller, TimeController::currentFlightSharedTimerController());
    controller->setBlockOffDate(NSDate::dateWithTimeIntervalSince1970(1367658760));
    ASSERT_TRUE(controller->blockOffDate());
    EXPECT_EQ(controller->blockOffDate()->timeIntervalSince1970(), 1367658760);
    controller->resetTimeAndEvents();
    EXPECT_FALSE(controller->blockOffDate());
}

}  // namespace
