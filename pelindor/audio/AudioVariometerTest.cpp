#include "pelindor/audio/AudioVariometer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelindor/audio/AudioTestSupport.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

class AudioVariometerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioCapture::shared();
        ASSERT_TRUE(BaseAudioPlayer::sharedPlayer()->hasDevice());
        variometer = new AudioVariometer();
    }
    void TearDown() override { BaseObject::release(variometer); }

    BaseAudioChannel* channel() { return BaseAudioPlayer::sharedPlayer()->channel(AudioVariometer::kChannel); }
    // The tone heard a little after now (past what the output still buffers).
    double heardFrequency()
    {
        const size_t from = capture.mark() + AudioCapture::kRate / 5;
        std::vector<int16_t> samples = capture.samplesFrom(from, AudioCapture::kRate / 5);
        return AudioCapture::frequency(samples, 0, samples.size());
    }

    AudioCapture& capture = AudioCapture::shared();
    AudioVariometer* variometer = nullptr;
};

TEST_F(AudioVariometerTest, PitchFactors)
{
    const struct {
        double speed, factor;
    } cases[] = {{1, 1.2599}, {2, 1.5874}, {5, 3.1748}, {-1, 0.9439}, {-2.5, 0.8655}, {-5, 0.7492}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(AudioVariometer::pitchForVerticalSpeed(c.speed), c.factor, 1e-4) << c.speed;
}

TEST_F(AudioVariometerTest, TheToneFollowsTheVerticalSpeedAndIsSilentBelowOneMetrePerSecond)
{
    variometer->setVariometerEnabled(true);
    for (double speed : {1.0, 2.0, 5.0, -1.0, -2.5, -5.0}) {
        postNumbers(AudioVariometer::kNotification, {{"verticalSpeed", speed}});
        ASSERT_TRUE(channel()->isPlaying()) << speed;
        const double expected = SoundSynthesis::kVarioHz * AudioVariometer::pitchForVerticalSpeed(speed);
        EXPECT_NEAR(heardFrequency(), expected, expected * 0.01) << speed;
    }
    postNumbers(AudioVariometer::kNotification, {{"verticalSpeed", 0.99}});
    EXPECT_FALSE(channel()->isPlaying());
    const size_t from = capture.mark() + AudioCapture::kRate / 5;
    std::vector<int16_t> samples = capture.samplesFrom(from, AudioCapture::kRate / 5);
    EXPECT_TRUE(AudioCapture::toneSegments(samples).empty());
}

TEST_F(AudioVariometerTest, ThresholdIsStrictAndALevelStartKeepsThePitch)
{
    channel()->setPitch(1.5f);
    variometer->setVariometerEnabled(true);
    EXPECT_FALSE(channel()->isPlaying());
    EXPECT_FLOAT_EQ(channel()->pitch(), 1.5f);  // v = 0 as before: no change
    variometer->updateVerticalSpeed(1.0);
    EXPECT_TRUE(channel()->isPlaying());
    variometer->updateVerticalSpeed(-0.99);
    EXPECT_FALSE(channel()->isPlaying());
    EXPECT_FLOAT_EQ(channel()->pitch(), AudioVariometer::pitchForVerticalSpeed(-0.99));
}

TEST_F(AudioVariometerTest, SwitchedOffItNeitherListensNorPreviews)
{
    variometer->setVariometerEnabled(true);
    variometer->setVariometerEnabled(false);
    postNumbers(AudioVariometer::kNotification, {{"verticalSpeed", 3}});
    EXPECT_FALSE(channel()->isPlaying());
    EXPECT_FALSE(BaseAudioPlayer::sharedPlayer()->hasSound(AudioVariometer::kSample));
    variometer->setVariometerGain(0.4f, true);
    EXPECT_FALSE(channel()->isPlaying());
}

}  // namespace
