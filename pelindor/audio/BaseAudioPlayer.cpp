#include "pelindor/audio/BaseAudioPlayer.h"

#include <AL/alext.h>

#include <atomic>
#include <vector>

#include "pelindor/audio/AudioDiagnostics.h"
#include "pelindor/audio/BaseAudioChannel.h"
#include "pelindor/audio/BaseAudioSource.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/NSBundle.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/files/BaseFile.h"
#include "qlx/storage/StoragePaths.h"

namespace {

ALenum formatFor(const BaseAudioSource& source)
{
    if (source.bitsPerSample() == 8 && source.channels() == 1)
        return AL_FORMAT_MONO8;
    if (source.bitsPerSample() == 8 && source.channels() == 2)
        return AL_FORMAT_STEREO8;
    if (source.bitsPerSample() == 16 && source.channels() == 1)
        return AL_FORMAT_MONO16;
    if (source.bitsPerSample() == 16 && source.channels() == 2)
        return AL_FORMAT_STEREO16;
    return AL_NONE;
}

// Device pausing stops the mixer during an interruption (suspending a context
// alone only holds back property changes); it is an extension.
void pauseDevice(ALCdevice* device, bool pause)
{
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return;
    const char* name = pause ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    auto call = reinterpret_cast<void (*)(ALCdevice*)>(alcGetProcAddress(device, name));
    if (call)
        call(device);
}

}  // namespace

BaseAudioPlayer* BaseAudioPlayer::sharedPlayer()
{
    static std::atomic<BaseAudioPlayer*> shared {nullptr};
    return createSingleton(shared, [] { return new BaseAudioPlayer(); });
}

BaseAudioPlayer::BaseAudioPlayer()
{
    AudioSession* session = AudioSession::sharedSession();
    session->initialize(this);
    // The cues mix with other audio and follow the silent switch.
    session->setCategory(AudioSession::kAmbientSound);
    session->setActive(true);
    AudioOutput::useNullOutputUnlessChosen();
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        AudioDiagnostics::error("unable to get a device");
        return;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (context_)
        alcMakeContextCurrent(context_);
}

BaseAudioPlayer::~BaseAudioPlayer()
{
    AudioSession::sharedSession()->initialize(nullptr);
    std::vector<std::string> names;
    {
        std::lock_guard hold(soundsLock_);
        for (const auto& entry : sounds_)
            names.push_back(entry.first);
    }
    for (const std::string& name : names)
        unloadSound(name);
    std::map<std::string, BaseAudioChannel*> channels;
    {
        std::lock_guard hold(channelsLock_);
        channels.swap(channels_);
    }
    for (auto& entry : channels) {
        entry.second->stop();
        BaseObject::release(entry.second);
    }
    {
        std::lock_guard hold(soundsLock_);
        sounds_.clear();
    }
    alcMakeContextCurrent(nullptr);
    if (context_)
        alcDestroyContext(context_);
    if (device_)
        alcCloseDevice(device_);
}

const char* BaseAudioPlayer::className() const { return "BaseAudioPlayer"; }

bool BaseAudioPlayer::loadSoundFromResources(const std::string& name)
{
    std::string path = NSBundle::mainBundle()->pathForResource(name);
    if (path.empty()) {
        AudioDiagnostics::error("file not found in the ressources %s", name.c_str());
        return false;
    }
    return loadSound(path, name);
}

bool BaseAudioPlayer::loadSoundFromDocuments(const std::string& name)
{
    BaseAutoreleasePool pool;
    BaseString* documents = StoragePaths::userDocumentsPath();
    std::string folder = documents ? documents->cString() : "";
    return loadSound(folder + "/" + name, name);
}

bool BaseAudioPlayer::loadSound(const std::string& path, const std::string& name)
{
    BaseAutoreleasePool pool;
    if (!BaseFile::existsAtPath(BaseString::stringWithCString(path.c_str()))) {
        AudioDiagnostics::error("file not found at path %s", path.c_str());
        return false;
    }
    BaseAudioSource* source = new BaseAudioSource();
    bool read = source->load(path);
    if (!read) {
        BaseObject::release(source);
        AudioDiagnostics::error("unsupported file: %s", path.c_str());
        return false;
    }
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    bool uploaded = alGetError() == AL_NO_ERROR;
    if (uploaded) {
        alBufferData(buffer, formatFor(*source), source->data().data(), static_cast<ALsizei>(source->data().size()),
                     static_cast<ALsizei>(source->sampleRate()));
        uploaded = alGetError() == AL_NO_ERROR;
        if (!uploaded)
            alDeleteBuffers(1, &buffer);
    }
    BaseObject::release(source);
    if (!uploaded) {
        AudioDiagnostics::error("unable to load in OpenAL the file: %s", path.c_str());
        return false;
    }
    std::lock_guard hold(soundsLock_);
    sounds_[name] = buffer;
    return true;
}

void BaseAudioPlayer::unloadSound(const std::string& name)
{
    std::lock_guard hold(soundsLock_);
    auto found = sounds_.find(name);
    if (found == sounds_.end())
        return;
    alGetError();
    alDeleteBuffers(1, &found->second);
    if (alGetError() != AL_NO_ERROR) {
        AudioDiagnostics::error("Error while unloading sound, it might be still used by a source");
        return;
    }
    sounds_.erase(found);
}

bool BaseAudioPlayer::hasSound(const std::string& name)
{
    std::lock_guard hold(soundsLock_);
    return sounds_.count(name) != 0;
}

bool BaseAudioPlayer::bufferForSound(const std::string& name, ALuint* buffer)
{
    std::lock_guard hold(soundsLock_);
    auto found = sounds_.find(name);
    if (found == sounds_.end())
        return false;
    *buffer = found->second;
    return true;
}

BaseAudioChannel* BaseAudioPlayer::retainedChannel(const std::string& name, bool make)
{
    std::lock_guard hold(channelsLock_);
    auto found = channels_.find(name);
    if (found != channels_.end())
        return BaseObject::retain(found->second);
    if (!make)
        return nullptr;
    auto* channel = new BaseAudioChannel();
    channels_[name] = channel;
    return BaseObject::retain(channel);
}

BaseAudioChannel* BaseAudioPlayer::channel(const std::string& name)
{
    BaseAudioChannel* channel = retainedChannel(name, true);
    BaseObject::release(channel);  // the table still holds it
    return channel;
}

void BaseAudioPlayer::playSound(const std::string& sound, const std::string& channelName, bool loadWhenMissing)
{
    ALuint buffer = 0;
    if (!bufferForSound(sound, &buffer)) {
        if (!loadWhenMissing) {
            AudioDiagnostics::error("Sound file:%s not present in BaseAudioPlayer", sound.c_str());
            return;
        }
        if (!loadSoundFromResources(sound) || !bufferForSound(sound, &buffer))
            return;
    }
    BaseAudioChannel* channel = retainedChannel(channelName, true);
    channel->play(buffer);
    BaseObject::release(channel);
}

void BaseAudioPlayer::playSoundIfIdle(const std::string& sound, const std::string& channelName)
{
    BaseAudioChannel* channel = retainedChannel(channelName, true);
    bool idle = !channel->isPlaying();
    BaseObject::release(channel);
    if (idle)
        playSound(sound, channelName, false);
}

void BaseAudioPlayer::stopChannel(const std::string& name)
{
    BaseAudioChannel* channel = retainedChannel(name, false);
    if (!channel)
        return;
    channel->stop();
    BaseObject::release(channel);
}

void BaseAudioPlayer::releaseChannel(const std::string& name)
{
    BaseAudioChannel* channel = nullptr;
    {
        std::lock_guard hold(channelsLock_);
        auto found = channels_.find(name);
        if (found == channels_.end())
            return;
        channel = found->second;
        channels_.erase(found);
    }
    channel->stop();
    BaseObject::release(channel);
}

void BaseAudioPlayer::setGain(float gain, const std::string& channelName)
{
    BaseAudioChannel* channel = retainedChannel(channelName, true);
    channel->setGain(gain);
    BaseObject::release(channel);
}

void BaseAudioPlayer::setPitch(float pitch, const std::string& channelName)
{
    BaseAudioChannel* channel = retainedChannel(channelName, true);
    channel->setPitch(pitch);
    BaseObject::release(channel);
}

void BaseAudioPlayer::setLooping(bool looping, const std::string& channelName)
{
    BaseAudioChannel* channel = retainedChannel(channelName, true);
    channel->setLooping(looping);
    BaseObject::release(channel);
}

void BaseAudioPlayer::audioSessionInterruption(State state)
{
    AudioSession* session = AudioSession::sharedSession();
    if (state == kBeginInterruption) {
        session->setActive(false);
        alcMakeContextCurrent(nullptr);
        if (context_)
            alcSuspendContext(context_);
        pauseDevice(device_, true);
        return;
    }
    session->setCategory(AudioSession::kAmbientSound);
    session->setActive(true);
    pauseDevice(device_, false);
    if (context_) {
        alcMakeContextCurrent(context_);
        alcProcessContext(context_);
    }
}
