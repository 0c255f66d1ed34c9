#include "pelindor/audio/AudioToolbox.h"

#include "pelindor/audio/AudioMorse.h"
#include "pelindor/audio/AudioVariometer.h"
#include "pelindor/audio/AudioWaypoint.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kMorsePlayWaypoint("MORSE_PLAY_WAYPOINT"_lit);
BaseString kMorseGain("AUDIO_MORSE_GAIN"_lit);
BaseString kWaypointGain("AUDIO_WAYPOINT_GAIN"_lit);
BaseString kVariometerGain("AUDIO_VARIOMETER_GAIN"_lit);
BaseString kMorseEnabled("AUDIO_MORSE_ENABLED"_lit);
BaseString kWaypointEnabled("AUDIO_WAYPOINT_ENABLED"_lit);
BaseString kVariometerEnabled("AUDIO_VARIOMETER_ENABLED"_lit);
// The gains first, then the switches.
BaseString* const kKeys[] = {&kMorseGain, &kWaypointGain, &kVariometerGain,
                             &kMorseEnabled, &kWaypointEnabled, &kVariometerEnabled};

bool isGainKey(const BaseString* key)
{
    return BaseObject::areEqual(key, &kMorseGain) || BaseObject::areEqual(key, &kWaypointGain) ||
           BaseObject::areEqual(key, &kVariometerGain);
}

}  // namespace

AudioToolbox* AudioToolbox::sharedToolbox()
{
    static std::atomic<AudioToolbox*> shared {nullptr};
    return createSingleton(shared, [] { return new AudioToolbox(); });
}

AudioToolbox::AudioToolbox(BaseUserDefaults* store)
    : store_(BaseObject::retain(store ? store : BaseUserDefaults::standardUserDefaults(1)))
    , morse_(new AudioMorse())
    , waypoint_(new AudioWaypoint())
    , variometer_(new AudioVariometer())
{
    BaseAutoreleasePool pool;
    observing_ = true;
    for (BaseString* key : kKeys) {
        store_->addObserver(this, key);
        if (BaseObject* value = store_->objectForKey(key)) {
            apply(key, value);
            continue;
        }
        // The store's change notice applies the default.
        if (isGainKey(key))
            store_->setDoubleForKey(kDefaultGain, key);
        else
            store_->setBoolForKey(false, key);
    }
    ready_ = true;
    NotificationCenter::defaultCenter()->addObserver(this, &kMorsePlayWaypoint);
}

AudioToolbox::~AudioToolbox()
{
    close();
    BaseObject::release(morse_);
    BaseObject::release(waypoint_);
    BaseObject::release(variometer_);
    BaseObject::release(store_);
}

const char* AudioToolbox::className() const { return "AudioToolbox"; }

void AudioToolbox::close()
{
    if (!observing_.exchange(false))
        return;
    BaseAutoreleasePool pool;
    NotificationCenter::defaultCenter()->removeObserver(this, &kMorsePlayWaypoint);
    for (BaseString* key : kKeys)
        store_->removeObserver(this, key);
    morse_->stopMorse();
    waypoint_->setWaypointEnabled(false);
    variometer_->setVariometerEnabled(false);
}

void AudioToolbox::didChangeValueForKey(BaseString* key, BaseObject* value, int, BaseObject*)
{
    BaseAutoreleasePool pool;
    apply(key, value);
}

void AudioToolbox::apply(BaseString* key, BaseObject* value)
{
    const bool preview = ready_;
    if (BaseObject::areEqual(key, &kMorseGain))
        morse_->setMorseGain(static_cast<float>(BaseObject::doubleFromObject(value, kDefaultGain)), preview);
    else if (BaseObject::areEqual(key, &kWaypointGain))
        waypoint_->setWaypointGain(static_cast<float>(BaseObject::doubleFromObject(value, kDefaultGain)), preview);
    else if (BaseObject::areEqual(key, &kVariometerGain))
        variometer_->setVariometerGain(static_cast<float>(BaseObject::doubleFromObject(value, kDefaultGain)),
                                       preview);
    else if (BaseObject::areEqual(key, &kWaypointEnabled))
        waypoint_->setWaypointEnabled(BaseObject::intFromObject(value, 0) != 0);
    else if (BaseObject::areEqual(key, &kVariometerEnabled))
        variometer_->setVariometerEnabled(BaseObject::intFromObject(value, 0) != 0);
    // "AUDIO_MORSE_ENABLED" is read each time an identifier is asked for.
}

BaseObject* AudioToolbox::handleRequest(BaseString* name, BaseObject* data, BaseObject*)
{
    if (!BaseObject::areEqual(name, &kMorsePlayWaypoint))
        return nullptr;
    BaseAutoreleasePool pool;
    BaseString* identifier =
        BaseDictionary::stringForCStringKey(dynamic_cast<BaseDictionary*>(data), "waypoint_id", nullptr);
    morse_->stopMorse();
    if (identifier && store_->boolForKey(&kMorseEnabled))
        morse_->playMorse(identifier->cString());
    return nullptr;
}
