#include "pelindor/audio/AudioVariometer.h"

#include <cmath>

#include "pelindor/audio/BaseAudioPlayer.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kVerticalSpeedNotification("VERTICAL_SPEED_DID_CHANGE"_lit);

}  // namespace

AudioVariometer::~AudioVariometer() { setVariometerEnabled(false); }

const char* AudioVariometer::className() const { return "AudioVariometer"; }

float AudioVariometer::pitchForVerticalSpeed(double verticalSpeed)
{
    const double semitonesPerMetre = verticalSpeed > 0 ? 4 : 1;
    return static_cast<float>(std::pow(2.0, semitonesPerMetre * verticalSpeed / 12));
}

void AudioVariometer::setVariometerEnabled(bool on)
{
    std::lock_guard hold(enableMutex_);
    if (on == enabled_)
        return;
    BaseAutoreleasePool pool;
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    NotificationCenter* centre = NotificationCenter::defaultCenter();
    if (on) {
        player->loadSoundFromResources(kSample);
        centre->addObserver(this, &kVerticalSpeedNotification);
        updateVerticalSpeed(0);
    } else {
        centre->removeObserver(this, &kVerticalSpeedNotification);
        stopTone();
        player->unloadSound(kSample);
    }
    enabled_ = on;
}

bool AudioVariometer::isEnabled()
{
    std::lock_guard hold(enableMutex_);
    return enabled_;
}

BaseObject* AudioVariometer::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    if (BaseObject::areEqual(name, &kVerticalSpeedNotification))
        updateVerticalSpeed(
            BaseDictionary::doubleForCStringKey(dynamic_cast<BaseDictionary*>(data), "verticalSpeed", 0));
    return nullptr;
}

void AudioVariometer::updateVerticalSpeed(double verticalSpeed)
{
    std::lock_guard hold(toneMutex_);
    const bool quiet = std::fabs(verticalSpeed) < threshold_;
    if (quiet != quiet_) {
        if (quiet)
            stopTone();
        else
            startTone();
        quiet_ = quiet;
    }
    if (verticalSpeed != lastVerticalSpeed_) {
        BaseAudioPlayer::sharedPlayer()->setPitch(pitchForVerticalSpeed(verticalSpeed), kChannel);
        lastVerticalSpeed_ = verticalSpeed;
    }
}

void AudioVariometer::startTone()
{
    std::lock_guard hold(toneMutex_);
    if (tonePlaying_)
        return;
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    player->setLooping(true, kChannel);
    player->playSound(kSample, kChannel, false);
    tonePlaying_ = true;
}

void AudioVariometer::stopTone()
{
    std::lock_guard hold(toneMutex_);
    if (!tonePlaying_)
        return;
    BaseAudioPlayer::sharedPlayer()->stopChannel(kChannel);
    tonePlaying_ = false;
}

void AudioVariometer::setVariometerGain(float gain, bool preview)
{
    BaseAudioPlayer* player = BaseAudioPlayer::sharedPlayer();
    player->setGain(gain, kChannel);
    if (preview)
        player->playSoundIfIdle(kSample, kChannel);
}
