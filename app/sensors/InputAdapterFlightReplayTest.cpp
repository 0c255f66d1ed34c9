#include "app/sensors/InputAdapterFlightReplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/sensors/ReplayTestSupport.h"
#include "pelindor/sensors/CourseSpeedComputer.h"
#include "platform/foundation/NSDate.h"
#include "platform/testing/CapturingDiagnostics.h"

namespace {

class FlightReplayTest : public testing::Test, protected ReplayFixture {};

TEST_F(FlightReplayTest, SamplesArePacedByTheirSpacingOverTheSpeedFactorPlusATenth)
{
    // The first wait is 1 s (no earlier sample to measure from), the later
    // ones the samples' spacing; each over the factor, plus 0.1 s.
    struct Case {
        float factor;
        double spacing, firstWait, laterWait;
    } cases[] = {
        {1, 1, 1.1, 1.1},
        {4, 1, 0.35, 0.35},
        {2, 3, 0.6, 1.6},
    };
    for (const Case& c : cases) {
        replay->setFlightReplaySpeedFactor(c.factor);
        ASSERT_TRUE(replay->startReplayWithFlight(flight(4, c.spacing), NSString::stringWithUTF8String("f")));
        // The first sample plays at once.
        EXPECT_EQ(replay->currentSample(), 1u) << c.factor;
        // Time since the last step, checked 0.03 s either side of each wait.
        double sinceStep = 0;
        for (unsigned played = 2; played <= 4; ++played) {
            const double wait = played == 2 ? c.firstWait : c.laterWait;
            run(wait - 0.03 - sinceStep, 0.01);
            EXPECT_EQ(replay->currentSample(), played - 1) << c.factor << " before sample " << played - 1;
            run(0.06, 0.01);
            EXPECT_EQ(replay->currentSample(), played) << c.factor << " after sample " << played - 1;
            EXPECT_DOUBLE_EQ(playedTimestamp(), kStart + (played - 1) * c.spacing);
            sinceStep = 0.03;
        }
        EXPECT_TRUE(replay->isPlaying());
        replay->stopReplay();
        replay->setFlightReplaySpeedFactor(1);
    }
}

TEST_F(FlightReplayTest, PlayedSamplesReachTheManagerAndTheReplayStandsAsTheSource)
{
    BaseNotificationCounter published(SensorsManager::kSystemGPSDidUpdateNotification);
    ASSERT_TRUE(replay->startReplayWithFlight(flight(5), NSString::stringWithUTF8String("f")));
    run(0.6);
    SensorsState s = manager->state();
    EXPECT_DOUBLE_EQ(s.latitude, 46);
    EXPECT_DOUBLE_EQ(s.longitude, 7.25);
    EXPECT_DOUBLE_EQ(s.altitude, 900);
    EXPECT_DOUBLE_EQ(s.GPSTimestamp, kStart);
    EXPECT_DOUBLE_EQ(s.verticalAccuracy, 15);
    EXPECT_TRUE(s.isLocationValid);
    ASSERT_TRUE(manager->getLocationSource());
    EXPECT_EQ(manager->getLocationSource()->adapterClass().shortID(), "Replay");
    EXPECT_TRUE(manager->isReplay());

    run(3);
    s = manager->state();
    EXPECT_GT(s.latitude, 46.001);
    // About 55 m/s from the successive positions.
    EXPECT_NEAR(s.speed, 55.6, 1.0);
    EXPECT_NEAR(s.course, 0, 0.5);
    EXPECT_EQ(published.count, 0);
}

TEST_F(FlightReplayTest, AHorizontalAccuracyOf6000OrMoreMarksThePositionInvalid)
{
    struct Case {
        double accuracy;
        bool valid;
    } cases[] = {{5999.9, true}, {6000, false}, {12000, false}, {3, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(replay->startReplayWithFlight(flight(2, 1, c.accuracy), NSString::stringWithUTF8String("f")));
        ASSERT_TRUE(replay->updateManager(manager.get()));
        EXPECT_EQ(manager->state().isLocationValid, c.valid) << c.accuracy;
        EXPECT_EQ(manager->state().horizontalAccuracy, c.accuracy);
        EXPECT_FALSE(replay->updateManager(manager.get())) << "nothing new to hand over";
        replay->stopReplay();
    }
}

TEST_F(FlightReplayTest, SeekingToHalfOfElevenSamplesPlaysTheSixthWithCourseAndSpeedFromTheFiveBefore)
{
    Ref<NSArray> samples = flight(11);
    ASSERT_TRUE(replay->startReplayWithFlight(samples, NSString::stringWithUTF8String("f")));
    run(2.5);
    replay->seekToPosition(0.5);
    EXPECT_EQ(replay->currentSample(), 6u);
    EXPECT_DOUBLE_EQ(playedTimestamp(), kStart + 5);
    EXPECT_DOUBLE_EQ(replay->elapsedTime(), 5);
    EXPECT_TRUE(replay->isPlaying());

    // The first walk after the seek (here at once: the next sample follows
    // 0.1 s later) already gives the speed of samples 0 to 5.
    CourseSpeedComputer* reference = new CourseSpeedComputer();
    for (int i = 0; i <= 5; ++i)
        reference->add(46 + i * 0.0005, 7.25, kStart + i);
    manager->refreshLocationSources();
    EXPECT_NEAR(manager->state().speed, reference->speed(), 1e-6);
    EXPECT_GT(manager->state().speed, 50);
    BaseObject::release(reference);

    // Past the end is ignored; the very end plays the last sample.
    replay->seekToPosition(1.5);
    EXPECT_EQ(replay->currentSample(), 6u);
    replay->seekToPosition(1.0);
    EXPECT_EQ(replay->currentSample(), 11u);
    EXPECT_DOUBLE_EQ(playedTimestamp(), kStart + 10);
}

TEST_F(FlightReplayTest, TheEndOfTheFlightStopsPlayingButKeepsTheReplayConnected)
{
    ASSERT_TRUE(replay->startReplayWithFlight(flight(3), NSString::stringWithUTF8String("f")));
    run(4);
    EXPECT_FALSE(replay->isPlaying());
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusConnected);
    EXPECT_DOUBLE_EQ(replay->progression(), 1.0);
    EXPECT_DOUBLE_EQ(replay->elapsedTime(), 2);

    replay->stopReplay();
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(replay->currentSampleDictionary());
    EXPECT_EQ(replay->progression(), 0);
    EXPECT_FALSE(manager->isReplay());
}

TEST_F(FlightReplayTest, ASampleWhoseTimeRunsBackwardsHaltsThereUntilPlayedAgain)
{
    Ref<NSMutableArray> samples = NSMutableArray::arrayWithCapacity(4);
    for (double t : {0.0, 1.0, 0.5, 1.5})
        samples->addObject(sample(kStart + t, 46 + t * 0.0005));
    ASSERT_TRUE(replay->startReplayWithFlight(samples, NSString::stringWithUTF8String("f")));
    run(5);
    EXPECT_EQ(replay->currentSample(), 3u);
    EXPECT_TRUE(replay->isPlaying());
    EXPECT_DOUBLE_EQ(playedTimestamp(), kStart + 0.5);

    // Played again: the next sample at once, the wait measured from the halted one.
    replay->start();
    EXPECT_EQ(replay->currentSample(), 4u);
    EXPECT_DOUBLE_EQ(playedTimestamp(), kStart + 1.5);
}

TEST_F(FlightReplayTest, AReplayIsRefusedOrEndedWhileAFlightIsInProgress)
{
    CapturingDiagnostics diagnostics;
    *inFlight = true;
    EXPECT_FALSE(replay->startReplayWithFlight(flight(5), NSString::stringWithUTF8String("f")));
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(manager->isReplay());
    EXPECT_EQ(replay->progression(), 0);
    EXPECT_NE(diagnostics.text().find("while a flight is in progress"), std::string::npos) << diagnostics.text();

    // A replay running when the flight begins ends at its next step.
    *inFlight = false;
    ASSERT_TRUE(replay->startReplayWithFlight(flight(5), NSString::stringWithUTF8String("f")));
    run(0.6);
    ASSERT_TRUE(manager->isReplay());
    *inFlight = true;
    run(1.2);
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(replay->isPlaying());
    EXPECT_FALSE(manager->isReplay());
    EXPECT_FALSE(manager->getLocationSource());
}

TEST_F(FlightReplayTest, AnEmptyFlightStartsNothing)
{
    EXPECT_FALSE(
        replay->startReplayWithFlight(NSMutableArray::arrayWithCapacity(0), NSString::stringWithUTF8String("f")));
    EXPECT_FALSE(replay->startReplayWithFlight(nullptr, nullptr));
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusStopped);
    replay->start();
    replay->seekToPosition(0.5);
    EXPECT_FALSE(replay->isPlaying());
}

TEST(FlightReplaySampleTest, ValuesAreReadFromNumbersOrTexts)
{
    BaseAutoreleasePool pool;
    Ref<NSMutableDictionary> sample = NSMutableDictionary::dictionaryWithCapacity(3);
    sample->setObject(NSNumber::numberWithDouble(12.5), NSString::stringWithUTF8String("a"));
    sample->setObject(NSString::stringWithUTF8String("-3.25"), NSString::stringWithUTF8String("b"));
    sample->setObject(NSString::stringWithUTF8String("none"), NSString::stringWithUTF8String("c"));
    EXPECT_EQ(InputAdapterFlightReplay::sampleValue(sample.get(), "a"), 12.5);
    EXPECT_EQ(InputAdapterFlightReplay::sampleValue(sample.get(), "b"), -3.25);
    EXPECT_TRUE(std::isnan(InputAdapterFlightReplay::sampleValue(sample.get(), "c")));
    EXPECT_TRUE(std::isnan(InputAdapterFlightReplay::sampleValue(sample.get(), "missing")));
    EXPECT_TRUE(std::isnan(InputAdapterFlightReplay::sampleValue(nullptr, "a")));
}

}  // namespace
