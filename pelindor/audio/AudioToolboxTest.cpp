#include "pelindor/audio/AudioToolbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <AL/alc.h>

#include "pelindor/audio/AudioMorse.h"
#include "pelindor/audio/AudioTestSupport.h"
#include "pelindor/audio/AudioVariometer.h"
#include "pelindor/audio/AudioWaypoint.h"
#include "platform/audio/AudioSession.h"
#include "platform/testing/LockstepClock.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/document/BaseUserDefaults.h"
#include "tools/sounds/SoundSynthesis.h"

namespace {

const char* const kChannels[] = {AudioMorse::kChannel, AudioWaypoint::kChannel, AudioVariometer::kChannel};

class AudioToolboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioCapture::shared();
        ASSERT_TRUE(BaseAudioPlayer::sharedPlayer()->hasDevice());
        for (const char* channel : kChannels)
            BaseAudioPlayer::sharedPlayer()->stopChannel(channel);
        // The approach-sound thread waits for this clock, which stays put.
        PlatformClock::setCurrent(&clock);
        toolbox = new AudioToolbox(store);
    }
    void TearDown() override
    {
        toolbox->close();
        BaseObject::release(toolbox);
        BaseObject::release(store);
        PlatformClock::setCurrent(nullptr);
    }

    bool playing(const char* channel) { return BaseAudioPlayer::sharedPlayer()->channel(channel)->isPlaying(); }
    void set(const char* key, double value)
    {
        BaseAutoreleasePool pool;
        store->setDoubleForKey(value, baseString(key));
    }
    void set(const char* key, bool value)
    {
        BaseAutoreleasePool pool;
        store->setBoolForKey(value, baseString(key));
    }

    LockstepClock clock;
    BaseUserDefaults* store = new BaseUserDefaults(0);
    AudioToolbox* toolbox = nullptr;
    AudioCapture& capture = AudioCapture::shared();
};

TEST_F(AudioToolboxTest, AFirstStartWritesTheDefaultsWithoutPreviews)
{
    BaseAutoreleasePool pool;
    for (const char* key : {AudioToolbox::kMorseGainKey, AudioToolbox::kWaypointGainKey,
                            AudioToolbox::kVariometerGainKey}) {
        EXPECT_DOUBLE_EQ(store->doubleForKey(baseString(key)), 0.7) << key;
    }
    for (const char* key : {AudioToolbox::kMorseEnabledKey, AudioToolbox::kWaypointEnabledKey,
                            AudioToolbox::kVariometerEnabledKey}) {
        EXPECT_TRUE(store->hasValueForKey(baseString(key))) << key;
        EXPECT_FALSE(store->boolForKey(baseString(key))) << key;
    }
    for (const char* channel : kChannels) {
        EXPECT_FALSE(playing(channel)) << channel;
        EXPECT_FLOAT_EQ(BaseAudioPlayer::sharedPlayer()->channel(channel)->gain(), 0.7f) << channel;
    }
}

TEST_F(AudioToolboxTest, StoredValuesApplyAtStartAndEveryChangeAppliesAtOnce)
{
    toolbox->close();
    BaseObject::release(toolbox);
    set(AudioToolbox::kVariometerEnabledKey, true);
    set(AudioToolbox::kWaypointGainKey, 0.2);
    toolbox = new AudioToolbox(store);
    EXPECT_TRUE(toolbox->variometer()->isEnabled());
    EXPECT_FLOAT_EQ(BaseAudioPlayer::sharedPlayer()->channel(AudioWaypoint::kChannel)->gain(), 0.2f);
    EXPECT_FALSE(playing(AudioWaypoint::kChannel));  // no preview while starting

    set(AudioToolbox::kVariometerEnabledKey, false);
    EXPECT_FALSE(toolbox->variometer()->isEnabled());
    set(AudioToolbox::kWaypointEnabledKey, true);
    EXPECT_TRUE(toolbox->waypoint()->isStarted());
    set(AudioToolbox::kWaypointEnabledKey, false);
    EXPECT_FALSE(toolbox->waypoint()->isStarted());

    // Each gain reaches its channel, with a preview on the idle channel.
    set(AudioToolbox::kWaypointEnabledKey, true);  // the cues' samples are loaded while on
    set(AudioToolbox::kVariometerEnabledKey, true);
    const struct {
        const char* key;
        const char* channel;
    } gains[] = {{AudioToolbox::kMorseGainKey, AudioMorse::kChannel},
                 {AudioToolbox::kWaypointGainKey, AudioWaypoint::kChannel},
                 {AudioToolbox::kVariometerGainKey, AudioVariometer::kChannel}};
    for (const auto& gain : gains) {
        ASSERT_FALSE(playing(gain.channel)) << gain.channel;
        set(gain.key, 0.4);
        EXPECT_TRUE(playing(gain.channel)) << gain.channel;
        EXPECT_FLOAT_EQ(BaseAudioPlayer::sharedPlayer()->channel(gain.channel)->gain(), 0.4f) << gain.channel;
        BaseAudioPlayer::sharedPlayer()->stopChannel(gain.channel);
    }
}

TEST_F(AudioToolboxTest, ANavaidIsHeardOnlyWhenMorseIsOnAndTheLatestCutsTheOneBefore)
{
    set(AudioToolbox::kMorseEnabledKey, true);
    const size_t from = capture.mark();
    postText("MORSE_PLAY_WAYPOINT", "waypoint_id", "VOR");
    postText("MORSE_PLAY_WAYPOINT", "waypoint_id", "TOU");
    ASSERT_TRUE(waitUntilIdle(AudioMorse::kChannel));
    const double unit = SoundSynthesis::kMorseUnitSeconds;
    std::vector<int16_t> samples = capture.secondsFrom(from, 36 * unit + 0.5);
    std::vector<AudioCapture::Segment> tones = AudioCapture::toneSegments(samples);
    // - --- ..- whole, after at most the start of the first identifier (its
    // ten tones never all sound, however late the second request comes).
    const int toneUnits[] = {3, 3, 3, 3, 1, 1, 3};
    ASSERT_GE(tones.size(), std::size(toneUnits));
    ASSERT_LT(tones.size(), std::size(toneUnits) + 10);
    const size_t first = tones.size() - std::size(toneUnits);
    // A request that comes while a tone of the first identifier sounds cuts
    // that tone, and the second identifier's first tone follows it without a
    // pause: the two are heard as one, at most a dash longer.
    EXPECT_GE(tones[first].seconds(), toneUnits[0] * unit - 0.005);
    EXPECT_LE(tones[first].seconds(), (toneUnits[0] + 3) * unit + 0.005);
    for (size_t i = 1; i < std::size(toneUnits); ++i)
        EXPECT_NEAR(tones[first + i].seconds(), toneUnits[i] * unit, 0.005) << "tone " << i;

    postText("MORSE_PLAY_WAYPOINT", "waypoint_id", "VOR");
    ASSERT_TRUE(playing(AudioMorse::kChannel));
    set(AudioToolbox::kMorseEnabledKey, false);
    postText("MORSE_PLAY_WAYPOINT", "waypoint_id", "TOU");
    EXPECT_FALSE(playing(AudioMorse::kChannel));  // stopped, and nothing new
}

TEST_F(AudioToolboxTest, AnInterruptionStopsPlaybackAndItsEndResumesIt)
{
    set(AudioToolbox::kVariometerEnabledKey, true);
    postNumbers(AudioVariometer::kNotification, {{"verticalSpeed", 3}});
    ASSERT_TRUE(playing(AudioVariometer::kChannel));
    AudioSession* session = AudioSession::sharedSession();
    session->beginInterruption();
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The output stops growing once what it buffered is written.
    size_t before = capture.written(), after = 0;
    for (int i = 0; i < 100 && before != after; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        after = before;
        before = capture.written();
    }
    EXPECT_EQ(before, after) << "the output went on during the interruption";

    session->endInterruption();
    EXPECT_TRUE(session->isActive());
    EXPECT_EQ(session->category(), AudioSession::kAmbientSound);
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(playing(AudioVariometer::kChannel));
    std::vector<int16_t> samples = capture.samplesFrom(after + AudioCapture::kRate / 5, AudioCapture::kRate / 5);
    const double expected = SoundSynthesis::kVarioHz * AudioVariometer::pitchForVerticalSpeed(3);
    EXPECT_NEAR(AudioCapture::frequency(samples, 0, samples.size()), expected, expected / 100);
}

}  // namespace
