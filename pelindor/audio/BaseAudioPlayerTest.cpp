#include "pelindor/audio/BaseAudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "pelindor/audio/AudioTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

class BaseAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioCapture::shared();
        ASSERT_TRUE(player->hasDevice());
    }
    void TearDown() override { player->releaseChannel(kChannel); }

    static int peakOf(const std::vector<int16_t>& samples)
    {
        int peak = 0;
        for (int16_t sample : samples)
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    }

    static constexpr const char* kChannel = "PLAYER_TEST_CHANNEL";
    // The capture is chosen before the player opens its device.
    AudioCapture& capture = AudioCapture::shared();
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    TemporaryFolder folder;
};

TEST_F(BaseAudioPlayerTest, TwentyFourBitSamplesAreReadButNeverPlayed)
{
    std::vector<uint8_t> bytes = SoundSynthesis::waveFile(SoundSynthesis::tone(0.03, 500, 500));
    bytes[32] = 3;   // block alignment
    bytes[34] = 24;  // bits per sample
    const std::string path = folder.file("deep.wav");
    TemporaryFolder::write(path, std::string(bytes.begin(), bytes.end()));
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(player->loadSound(path, "deep.wav"));
    player->playSound("deep.wav", kChannel, false);
    EXPECT_EQ(diagnostics.text(), "unable to load in OpenAL the file: " + path +
                                      "\nSound file:deep.wav not present in BaseAudioPlayer\n");
    EXPECT_FALSE(player->channel(kChannel)->isPlaying());
}

TEST_F(BaseAudioPlayerTest, AnUnloadedSoundIsNoLongerPlayable)
{
    const std::string path = folder.file("beep.wav");
    ASSERT_TRUE(SoundSynthesis::writeWaveFile(path, SoundSynthesis::tone(0.03, 500, 500)));
    ASSERT_TRUE(player->loadSound(path, "beep.wav"));
    player->unloadSound("beep.wav");
    CapturingDiagnostics diagnostics;
    player->playSound("beep.wav", kChannel, false);
    EXPECT_EQ(diagnostics.text(), "Sound file:beep.wav not present in BaseAudioPlayer\n");
    EXPECT_FALSE(player->channel(kChannel)->isPlaying());
}

TEST_F(BaseAudioPlayerTest, GainSetBeforeTheFirstPlayTakesEffect)
{
    const std::string path = folder.file("level.wav");
    ASSERT_TRUE(SoundSynthesis::writeWaveFile(path, SoundSynthesis::tone(0.1, 500, 500)));
    ASSERT_TRUE(player->loadSound(path, "level.wav"));
    int peaks[2];
    const float gains[2] = {1.0f, 0.25f};
    for (int i = 0; i < 2; ++i) {
        player->releaseChannel(kChannel);
        player->setGain(gains[i], kChannel);
        const size_t from = capture.mark();
        player->playSound("level.wav", kChannel, false);
        ASSERT_TRUE(waitUntilIdle(kChannel));
        peaks[i] = peakOf(capture.secondsFrom(from, 0.4));
    }
    ASSERT_GT(peaks[0], 5000);
    EXPECT_NEAR(static_cast<double>(peaks[1]) / peaks[0], 0.25, 0.02);
    player->unloadSound("level.wav");
}

TEST_F(BaseAudioPlayerTest, MissingFilesAndResourcesAreReported)
{
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(player->loadSound(folder.file("none.wav"), "none.wav"));
    EXPECT_FALSE(player->loadSoundFromResources("none.wav"));
    EXPECT_EQ(diagnostics.text(), "file not found at path " + folder.file("none.wav") +
                                      "\nfile not found in the ressources none.wav\n");
}

// Sounds and channels are used from several threads at once: loading and
// unloading on one, playing and making channels on another.
TEST_F(BaseAudioPlayerTest, SoundsAndChannelsAreSharedSafelyBetweenThreads)
{
    const std::string path = folder.file("tick.wav");
    ASSERT_TRUE(SoundSynthesis::writeWaveFile(path, SoundSynthesis::tone(0.002, 500, 500)));
    CapturingDiagnostics diagnostics;  // plays may find the sound missing
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) {
            player->loadSound(path, "tick.wav");
            player->unloadSound("tick.wav");
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string channel = "THREAD_TEST_" + std::to_string(i % 4);
        player->playSound("tick.wav", channel, false);
        player->setGain(0.1f, channel);
        if (i % 4 == 3)
            player->releaseChannel(channel);
    }
    loader.join();
    for (int i = 0; i < 4; ++i)
        player->releaseChannel("THREAD_TEST_" + std::to_string(i));
    player->unloadSound("tick.wav");
    EXPECT_FALSE(player->hasSound("tick.wav"));
}

}  // namespace
