#pragma once

#include <AL/al.h>

#include <mutex>

#include "qlx/core/BaseObject.h"

// One OpenAL source with its gain, pitch and looping. Sounds given to `play`
// queue up and play back to back in the order given. Every operation holds
// the channel's recursive mutex, so several threads may drive one channel.
class BaseAudioChannel : public BaseObject {
public:
    BaseAudioChannel() = default;
    ~BaseAudioChannel() override;

    const char* className() const override;

    // Queues the buffer behind those still pending and makes the source play
    // (a source already playing goes on, so nothing queued is cut).
    void play(ALuint buffer);
    bool isPlaying();
    // Stops the source, unqueues its buffers and deletes it.
    void stop();

    // Kept for the next play, and applied at once to a source there is.
    void setGain(float gain);
    void setPitch(float pitch);
    void setLooping(bool looping);
    float gain();
    float pitch();
    bool looping();

private:
    // Under the mutex, with a source.
    bool applyParameters();

    std::recursive_mutex mutex_;
    bool hasSource_ = false;
    ALuint source_ = 0;
    float pitch_ = 1.0f;
    float gain_ = 1.0f;
    bool looping_ = false;
};
