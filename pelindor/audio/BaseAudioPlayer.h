#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/audio/AudioSessionInterruptionListener.h"
#include "qlx/core/BaseObject.h"

class BaseAudioChannel;

// The process-wide player: the OpenAL device and context, the loaded sounds
// by name (an OpenAL buffer each) and the playback channels by name. Sounds
// and channels are used from several threads (the main thread, notification
// threads, the approach-sound thread); each table has its own lock, and no
// table lock is held while a channel plays.
class BaseAudioPlayer : public BaseObject, public AudioSessionInterruptionListener {
public:
    static BaseAudioPlayer* sharedPlayer();
    ~BaseAudioPlayer() override;

    const char* className() const override;

    // The application resource of that name.
    bool loadSoundFromResources(const std::string& name);
    // The file of that name in the user's documents folder.
    bool loadSoundFromDocuments(const std::string& name);
    // Reads the wave file and uploads it as the sound `name`; true when the
    // sound is there to play.
    bool loadSound(const std::string& path, const std::string& name);
    // Deletes the sound's buffer. The name stays known only while OpenAL
    // refuses (a source still uses it), so no later play can reach a buffer
    // name OpenAL has given to another sound.
    void unloadSound(const std::string& name);
    bool hasSound(const std::string& name);

    // The named channel, made on first use (borrowed: the player keeps it).
    BaseAudioChannel* channel(const std::string& name);
    // Plays the sound on the channel; a missing sound is loaded from the
    // resources first when `loadWhenMissing`, else reported.
    void playSound(const std::string& sound, const std::string& channelName, bool loadWhenMissing);
    // playSound without loading, only when the channel is not playing.
    void playSoundIfIdle(const std::string& sound, const std::string& channelName);
    void stopChannel(const std::string& name);
    void releaseChannel(const std::string& name);

    void setGain(float gain, const std::string& channelName);
    void setPitch(float pitch, const std::string& channelName);
    void setLooping(bool looping, const std::string& channelName);

    // Whether a device was opened.
    bool hasDevice() const { return device_ != nullptr; }

    void audioSessionInterruption(State state) override;

private:
    BaseAudioPlayer();

    // The channel retained for the caller, or null when absent and not made.
    BaseAudioChannel* retainedChannel(const std::string& name, bool make);
    bool bufferForSound(const std::string& name, ALuint* buffer);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::mutex soundsLock_;
    std::map<std::string, ALuint> sounds_;
    std::mutex channelsLock_;
    std::map<std::string, BaseAudioChannel*> channels_;
};
