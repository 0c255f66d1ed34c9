#include "pelindor/audio/AudioMorse.h"

#include "pelindor/audio/BaseAudioPlayer.h"
#include "pelindor/audio/BaseMorse.h"

AudioMorse::AudioMorse() : morse_(new BaseMorse())
{
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    for (const char* sample : {kDot, kDash, kSilence})
        player->loadSoundFromResources(sample);
}

AudioMorse::~AudioMorse()
{
    BaseObject::release(morse_);
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    for (const char* sample : {kDot, kDash, kSilence})
        player->unloadSound(sample);
}

const char* AudioMorse::className() const { return "AudioMorse"; }

void AudioMorse::playMorse(const std::string& text)
{
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    for (char element : morse_->morseFromText(text)) {
        if (element == '.')
            player->playSound(kDot, kChannel, false);
        else if (element == '_')
            player->playSound(kDash, kChannel, false);
        else if (element == ' ')
            player->playSound(kSilence, kChannel, false);
    }
}

void AudioMorse::stopMorse() { BaseAudioPlayer::sharedPlayer()->stopChannel(kChannel); }

void AudioMorse::setMorseGain(float gain, bool preview)
{
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    player->setGain(gain, kChannel);
    if (preview)
        player->playSoundIfIdle(kDash, kChannel);
}
