// The audio cues' cost on the processor.
//
// AudioMixing: one second of sound mixed by OpenAL Soft while the three cues
// play at once, as in flight: a Morse identifier started again as soon as it
// ends, the looping variometer tone at the pitch of a 2 m/s climb, and an
// approach cue started again as soon as it ends. The mix is rendered through
// OpenAL Soft's loopback device in blocks of 1024 frames, as a sound device
// would ask for it, so the row's time is the processor time one second of
// sound costs; its "period_s" of 1 prints that as a share of one core
// (budget: 2 %).
#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <vector>

#include "pelindor/audio/AudioMorse.h"
#include "pelindor/audio/AudioVariometer.h"
#include "pelindor/audio/AudioWaypoint.h"
#include "pelindor/audio/BaseAudioChannel.h"
#include "pelindor/audio/BaseAudioPlayer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 1024;

// A loopback device and its context, made current so that the cues' buffers
// and sources live there; nothing reaches a sound device.
class LoopbackMix {
public:
    LoopbackMix()
    {
        BaseAudioPlayer::sharedPlayer();  // its own device first, then ours in its place
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !render_)
            return;
        device_ = open(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                     ALC_FREQUENCY, kRate, 0};
        context_ = device_ ? alcCreateContext(device_, attributes) : nullptr;
        if (context_)
            alcMakeContextCurrent(context_);
    }
    bool ready() const { return context_ != nullptr; }
    void renderSecond()
    {
        for (int done = 0; done < kRate; done += kBlock)
            render_(device_, samples_.data(), kBlock);
    }

private:
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::vector<int16_t> samples_ = std::vector<int16_t>(2 * kBlock);
};

void AudioMixing(benchmark::State& state)
{
    static LoopbackMix mix;
    if (!mix.ready()) {
        state.SkipWithError("OpenAL Soft's loopback device is not available");
        return;
    }
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    auto* morse = new AudioMorse();
    auto* variometer = new AudioVariometer();
    variometer->setVariometerEnabled(true);
    variometer->updateVerticalSpeed(2);
    player->loadSoundFromResources("ApproachR2.wav");
    for (auto _ : state) {
        if (!player->channel(AudioMorse::kChannel)->isPlaying())
            morse->playMorse("VOR");
        player->playSoundIfIdle("ApproachR2.wav", AudioWaypoint::kChannel);
        mix.renderSecond();
    }
    state.counters["period_s"] = 1;
    player->stopChannel(AudioWaypoint::kChannel);
    player->unloadSound("ApproachR2.wav");
    morse->stopMorse();
    BaseObject::release(variometer);
    BaseObject::release(morse);
}
BENCHMARK(AudioMixing)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
