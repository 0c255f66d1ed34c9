#include "platform/audio/AudioSession.h"

AudioSession* AudioSession::sharedSession()
{
    static AudioSession* const shared = keptForever(new AudioSession());
    return shared;
}

void AudioSession::initialize(AudioSessionInterruptionListener* listener)
{
    std::lock_guard hold(lock_);
    listener_ = listener;
}

void AudioSession::setCategory(Category category)
{
    std::lock_guard hold(lock_);
    category_ = category;
}

AudioSession::Category AudioSession::category()
{
    std::lock_guard hold(lock_);
    return category_;
}

void AudioSession::setActive(bool active)
{
    std::lock_guard hold(lock_);
    active_ = active;
}

bool AudioSession::isActive()
{
    std::lock_guard hold(lock_);
    return active_;
}

void AudioSession::beginInterruption() { tell(AudioSessionInterruptionListener::kBeginInterruption); }

void AudioSession::endInterruption() { tell(AudioSessionInterruptionListener::kEndInterruption); }

void AudioSession::tell(AudioSessionInterruptionListener::State state)
{
    AudioSessionInterruptionListener* listener;
    {
        std::lock_guard hold(lock_);
        listener = listener_;
    }
    if (listener)
        listener->audioSessionInterruption(state);
}
