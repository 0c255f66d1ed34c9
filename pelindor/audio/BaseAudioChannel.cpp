#include "pelindor/audio/BaseAudioChannel.h"

#include <vector>

#include "pelindor/audio/AudioDiagnostics.h"

BaseAudioChannel::~BaseAudioChannel() { stop(); }

const char* BaseAudioChannel::className() const { return "BaseAudioChannel"; }

bool BaseAudioChannel::applyParameters()
{
    alGetError();
    alSourcef(source_, AL_PITCH, pitch_);
    alSourcef(source_, AL_GAIN, gain_);
    alSourcei(source_, AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
    if (alGetError() != AL_NO_ERROR) {
        AudioDiagnostics::error("unable to assigne a parameter to source");
        return false;
    }
    return true;
}

void BaseAudioChannel::play(ALuint buffer)
{
    std::lock_guard hold(mutex_);
    alGetError();
    if (!hasSource_) {
        alGenSources(1, &source_);
        if (alGetError() != AL_NO_ERROR) {
            AudioDiagnostics::error("Unable to get the source from OpenAL");
            return;
        }
        hasSource_ = true;
    }
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR) {
        AudioDiagnostics::error("error retrieving the buffers processed");
        return;
    }
    if (processed > 0) {
        std::vector<ALuint> done(static_cast<size_t>(processed));
        alSourceUnqueueBuffers(source_, processed, done.data());
    }
    alGetError();
    alSourceQueueBuffers(source_, 1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        AudioDiagnostics::error("unable to queue buffer to source");
        return;
    }
    if (!applyParameters())
        return;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // OpenAL may start a playing source over when told to play, which would
    // cut a queued identifier; a playing source is left to go on.
    if (state == AL_PLAYING)
        return;
    alGetError();
    alSourcePlay(source_);
    if (alGetError() != AL_NO_ERROR)
        AudioDiagnostics::error("unable to play source");
}

bool BaseAudioChannel::isPlaying()
{
    std::lock_guard hold(mutex_);
    if (!hasSource_)
        return false;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void BaseAudioChannel::stop()
{
    std::lock_guard hold(mutex_);
    if (!hasSource_)
        return;
    alGetError();
    alSourceStop(source_);
    if (alGetError() != AL_NO_ERROR)
        AudioDiagnostics::error("error stopping the source");
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (alGetError() != AL_NO_ERROR) {
        AudioDiagnostics::error("unable to get the queue buffered");
    } else if (queued > 0) {
        std::vector<ALuint> buffers(static_cast<size_t>(queued));
        alSourceUnqueueBuffers(source_, queued, buffers.data());
    }
    alGetError();
    alDeleteSources(1, &source_);
    if (alGetError() != AL_NO_ERROR)
        AudioDiagnostics::error("unable to delete the source");
    hasSource_ = false;
    source_ = 0;
}

void BaseAudioChannel::setGain(float gain)
{
    std::lock_guard hold(mutex_);
    gain_ = gain;
    if (hasSource_)
        applyParameters();
}

void BaseAudioChannel::setPitch(float pitch)
{
    std::lock_guard hold(mutex_);
    pitch_ = pitch;
    if (hasSource_)
        applyParameters();
}

void BaseAudioChannel::setLooping(bool looping)
{
    std::lock_guard hold(mutex_);
    looping_ = looping;
    if (hasSource_)
        applyParameters();
}

float BaseAudioChannel::gain()
{
    std::lock_guard hold(mutex_);
    return gain_;
}

float BaseAudioChannel::pitch()
{
    std::lock_guard hold(mutex_);
    return pitch_;
}

bool BaseAudioChannel::looping()
{
    std::lock_guard hold(mutex_);
    return looping_;
}
