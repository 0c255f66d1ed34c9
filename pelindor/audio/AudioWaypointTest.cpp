#include "pelindor/audio/AudioWaypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pelindor/aerodata/GeoUtilities.h"
#include "pelindor/audio/AudioTestSupport.h"
#include "platform/testing/LockstepClock.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/storage/StoragePaths.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

TEST(AudioWaypointSectorTest, SectorsByRelativeBearing)
{
    const struct {
        double bearing;
        const char* sample;
    } cases[] = {
        {0, "ApproachC0.wav"},   {5, "ApproachR1.wav"},   {20, "ApproachR2.wav"}, {30, "ApproachR3.wav"},
        {40, "ApproachR4.wav"},  {89.9, "ApproachR4.wav"}, {355, "ApproachL1.wav"}, {340, "ApproachL2.wav"},
        {330, "ApproachL3.wav"}, {300, "ApproachL4.wav"},  {90, "RecedeR4.wav"},    {270, "RecedeL4.wav"},
        {260, "RecedeL4.wav"},  // 100 degrees left
        {175, "RecedeR1.wav"},   {185, "RecedeL1.wav"},   {160, "RecedeR2.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AudioWaypoint::sectorSampleForBearing(c.bearing), c.sample) << c.bearing;
}

class AudioWaypointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioCapture::shared();
        ASSERT_TRUE(BaseAudioPlayer::sharedPlayer()->hasDevice());
        BaseAutoreleasePool pool;
        StoragePaths::setUserDocumentsPath(baseString(documents.path().c_str()));
        // The 2000 m band low, the 500 m band high, so the capture tells them apart.
        ASSERT_TRUE(SoundSynthesis::writeWaveFile(documents.file("OVH_2000.wav"), SoundSynthesis::tone(0.05, 600, 600)));
        ASSERT_TRUE(SoundSynthesis::writeWaveFile(documents.file("OVH_500.wav"), SoundSynthesis::tone(0.05, 1500, 1500)));
        TemporaryFolder::write(documents.file("OVH_far.txt"), "");
        TemporaryFolder::write(documents.file("OVH_3000"), "");
        TemporaryFolder::write(documents.file("notes.wav"), "");
        PlatformClock::setCurrent(&clock);
        waypoint = new AudioWaypoint();
    }
    void TearDown() override
    {
        waypoint->setWaypointEnabled(false);
        BaseObject::release(waypoint);
        PlatformClock::setCurrent(nullptr);
        StoragePaths::setUserDocumentsPath(nullptr);
    }

    BaseAudioChannel* channel() { return BaseAudioPlayer::sharedPlayer()->channel(AudioWaypoint::kChannel); }
    void setTarget(double latitude, double longitude)
    {
        postNumbers("TARGET_WAYPOINT_SET", {{"waypoint_latitude", latitude}, {"waypoint_longitude", longitude}});
    }
    void fly(double latitude, double longitude, double groundSpeed, double course)
    {
        postNumbers("SYSTEM_GPS_DID_UPDATE",
                    {{"latitude", latitude}, {"longitude", longitude}, {"ground_speed", groundSpeed},
                     {"true_course", course}});
    }
    // Moves the cue thread's clock on by steps of 0.1 s; the times (from now)
    // at which a cue began, each heard to its end before time goes on. What
    // sounds already is heard out first.
    std::vector<double> cueTimes(double seconds, size_t atMost)
    {
        std::vector<double> times;
        EXPECT_TRUE(waitUntilIdle(AudioWaypoint::kChannel));  // a band sample, say
        clock.settle(1);
        for (int step = 1; step <= std::lround(seconds / 0.1) && times.size() < atMost; ++step) {
            clock.advance(0.1);
            clock.settle(1);
            if (channel()->isPlaying()) {
                times.push_back(step * 0.1);
                EXPECT_TRUE(waitUntilIdle(AudioWaypoint::kChannel));
            }
        }
        return times;
    }

    TemporaryFolder documents;
    LockstepClock clock;
    AudioCapture& capture = AudioCapture::shared();
    AudioWaypoint* waypoint = nullptr;
};

TEST_F(AudioWaypointTest, TwentyDegreesRightTwentyMinutesAheadCuesR2EveryTwentySeconds)
{
    waypoint->setWaypointEnabled(true);
    const double latitude = 45, longitude = 5, distance = 60000;
    const double north = distance * std::cos(20 * M_PI / 180), east = distance * std::sin(20 * M_PI / 180);
    const double targetLatitude = latitude + north / 111195.0;
    const double targetLongitude = longitude + east / (111195.0 * std::cos(latitude * M_PI / 180));
    setTarget(targetLatitude, targetLongitude);
    const double metres = GeoUtilities::distanceBetween(latitude, longitude, targetLatitude, targetLongitude);
    fly(latitude, longitude, metres / 1200, 0);  // 20 minutes to go
    const size_t from = capture.mark();
    std::vector<double> times = cueTimes(65, 3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.1, 1e-9);  // at the first opportunity
    EXPECT_NEAR(times[1] - times[0], 20, 0.15);
    EXPECT_NEAR(times[2] - times[1], 20, 0.15);

    std::vector<int16_t> samples = capture.secondsFrom(from, 3 * SoundSynthesis::kCueSeconds + 0.5);
    std::vector<AudioCapture::Segment> tones = AudioCapture::toneSegments(samples);
    ASSERT_EQ(tones.size(), 3u);
    const double low = SoundSynthesis::sectorHz(6);  // R2
    for (const AudioCapture::Segment& tone : tones) {
        const size_t middle = (tone.begin + tone.end) / 2;
        EXPECT_NEAR(AudioCapture::frequency(samples, tone.begin, tone.end), 1.25 * low, 0.03 * low);
        EXPECT_LT(AudioCapture::frequency(samples, tone.begin, middle),
                  AudioCapture::frequency(samples, middle, tone.end));  // rising: ahead
    }
}

TEST_F(AudioWaypointTest, NoSectorCueWithinFiveHundredMetresOrTheLastMinute)
{
    waypoint->setWaypointEnabled(true);
    setTarget(45.01, 5);                          // 1112 m north
    fly(45, 5, 20, 0);                            // 56 s to go
    EXPECT_TRUE(cueTimes(30, 1).empty());
    fly(45.0065, 5, 1, 0);                        // 389 m, but more than a minute
    EXPECT_TRUE(cueTimes(30, 1).empty());
    // On the ground the time to go counts one second per metre: 30 km, a cue every 500 s.
    setTarget(45.0065 + 30000 / GeoUtilities::distanceBetween(44, 5, 45, 5), 5);
    fly(45.0065, 5, 0, 0);
    std::vector<double> times = cueTimes(1100, 2);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1] - times[0], 500, 0.15);
}

TEST_F(AudioWaypointTest, BandSamplesPlayOnceOnEntryWhileApproaching)
{
    // "OVH_far.txt" holds no number: its band is 0 m.
    EXPECT_EQ(waypoint->customAreaValues(), (std::vector<int> {0, 500, 2000}));
    waypoint->setWaypointEnabled(true);
    const double targetLatitude = 45;
    setTarget(targetLatitude, 5);
    const double metresPerDegree = GeoUtilities::distanceBetween(44, 5, 45, 5);
    const double route[] = {3000, 2500, 1900, 1500, 600, 450, 300, 800, 2500, 1800};
    // Entering a band again on a new approach announces it again.
    const bool heard[] = {false, false, true, false, false, true, false, false, false, true};
    const size_t from = capture.mark();
    for (size_t i = 0; i < std::size(route); ++i) {
        fly(targetLatitude - route[i] / metresPerDegree, 5, 0, 0);
        EXPECT_EQ(channel()->isPlaying(), heard[i]) << route[i] << " m";
        ASSERT_TRUE(waitUntilIdle(AudioWaypoint::kChannel));
    }
    std::vector<int16_t> samples = capture.secondsFrom(from, 0.5);
    std::vector<AudioCapture::Segment> tones = AudioCapture::toneSegments(samples);
    ASSERT_EQ(tones.size(), 3u);
    const double bands[] = {600, 1500, 600};
    for (size_t i = 0; i < tones.size(); ++i)
        EXPECT_NEAR(AudioCapture::frequency(samples, tones[i].begin, tones[i].end), bands[i], bands[i] / 100);
}

}  // namespace
