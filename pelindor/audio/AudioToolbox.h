#pragma once

#include <atomic>

#include "qlx/core/BaseObject.h"

class AudioMorse;
class AudioVariometer;
class AudioWaypoint;
class BaseUserDefaults;

// Owns the three audio cues and ties them to the settings store and the map:
// applies the six audio settings whenever they change (a gain change plays
// that cue's preview once it is ready) and plays a navaid's identifier in
// Morse on "MORSE_PLAY_WAYPOINT" of the base library's centre.
class AudioToolbox : public BaseObject {
public:
    static constexpr const char* kMorseGainKey = "AUDIO_MORSE_GAIN";
    static constexpr const char* kWaypointGainKey = "AUDIO_WAYPOINT_GAIN";
    static constexpr const char* kVariometerGainKey = "AUDIO_VARIOMETER_GAIN";
    static constexpr const char* kMorseEnabledKey = "AUDIO_MORSE_ENABLED";
    static constexpr const char* kWaypointEnabledKey = "AUDIO_WAYPOINT_ENABLED";
    static constexpr const char* kVariometerEnabledKey = "AUDIO_VARIOMETER_ENABLED";
    static constexpr double kDefaultGain = 0.7;

    static AudioToolbox* sharedToolbox();

    // Over `store` (the shared settings store when null): creates the cues,
    // observes the six keys, applying each stored value or writing its
    // default, and observes "MORSE_PLAY_WAYPOINT".
    explicit AudioToolbox(BaseUserDefaults* store = nullptr);
    ~AudioToolbox() override;

    const char* className() const override;
    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    // Stops observing the settings and the map and switches the cues off. The
    // store holds its observers, so an owner other than the process (a test)
    // closes the toolbox before releasing it.
    void close();

    AudioMorse* morse() const { return morse_; }
    AudioWaypoint* waypoint() const { return waypoint_; }
    AudioVariometer* variometer() const { return variometer_; }

private:
    void apply(BaseString* key, BaseObject* value);

    BaseUserDefaults* store_;
    std::atomic<bool> ready_ {false};
    std::atomic<bool> observing_ {false};
    AudioMorse* morse_;
    AudioWaypoint* waypoint_;
    AudioVariometer* variometer_;
};
