#include "pelindor/audio/AudioMorse.h"

#include <gtest/gtest.h>

#include <vector>

#include "pelindor/audio/AudioTestSupport.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

class AudioMorseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioCapture::shared();
        ASSERT_TRUE(BaseAudioPlayer::sharedPlayer()->hasDevice());
        morse = new AudioMorse();
    }
    void TearDown() override
    {
        morse->stopMorse();
        BaseObject::release(morse);
    }

    AudioCapture& capture = AudioCapture::shared();
    AudioMorse* morse = nullptr;
};

TEST_F(AudioMorseTest, VorSoundsWithTheRadioSpacing)
{
    const size_t from = capture.mark();
    morse->playMorse("VOR");
    ASSERT_TRUE(waitUntilIdle(AudioMorse::kChannel));
    const double unit = SoundSynthesis::kMorseUnitSeconds;
    std::vector<int16_t> samples = capture.secondsFrom(from, 36 * unit + 0.5);
    std::vector<AudioCapture::Segment> tones = AudioCapture::toneSegments(samples);
    // ...- --- .-. : dots and dashes, one unit apart in a letter, three between letters.
    const int toneUnits[] = {1, 1, 1, 3, 3, 3, 3, 1, 3, 1};
    const int gapUnits[] = {1, 1, 1, 3, 1, 1, 3, 1, 1};
    ASSERT_EQ(tones.size(), std::size(toneUnits));
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].seconds(), toneUnits[i] * unit, 0.005) << "tone " << i;
        EXPECT_NEAR(AudioCapture::frequency(samples, tones[i].begin, tones[i].end), SoundSynthesis::kMorseHz, 8);
        if (i + 1 < tones.size()) {
            EXPECT_NEAR(static_cast<double>(tones[i + 1].begin - tones[i].end) / AudioCapture::kRate,
                        gapUnits[i] * unit, 0.005)
                << "gap " << i;
        }
    }
}

TEST_F(AudioMorseTest, GainPreviewPlaysOnlyOnAnIdleChannel)
{
    morse->setMorseGain(0.5f, false);
    EXPECT_FALSE(BaseAudioPlayer::sharedPlayer()->channel(AudioMorse::kChannel)->isPlaying());
    morse->setMorseGain(0.5f, true);
    EXPECT_TRUE(BaseAudioPlayer::sharedPlayer()->channel(AudioMorse::kChannel)->isPlaying());
    EXPECT_FLOAT_EQ(BaseAudioPlayer::sharedPlayer()->channel(AudioMorse::kChannel)->gain(), 0.5f);
}

}  // namespace
