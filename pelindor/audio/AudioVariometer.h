#pragma once

#include <mutex>

#include "qlx/core/BaseObject.h"

// The audible variometer: a looping tone on "AUDIO_VARIOMETER_CHANNEL" while
// the aircraft climbs or sinks at 1 m/s or more, pitched 2^(k·v/12) (k = 4
// in a climb, 1 in a sink). It follows "VERTICAL_SPEED_DID_CHANGE" of the
// base library's centre while enabled.
class AudioVariometer : public BaseObject {
public:
    static constexpr const char* kChannel = "AUDIO_VARIOMETER_CHANNEL";
    static constexpr const char* kSample = "Vario.wav";
    static constexpr const char* kNotification = "VERTICAL_SPEED_DID_CHANGE";

    AudioVariometer() = default;
    ~AudioVariometer() override;

    const char* className() const override;
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;

    void setVariometerEnabled(bool on);
    bool isEnabled();
    // In m/s.
    void updateVerticalSpeed(double verticalSpeed);
    // With `preview`, the sample when the channel is idle.
    void setVariometerGain(float gain, bool preview);

    // The pitch factor of a vertical speed.
    static float pitchForVerticalSpeed(double verticalSpeed);

private:
    void startTone();
    void stopTone();

    std::recursive_mutex enableMutex_;
    std::recursive_mutex toneMutex_;
    bool enabled_ = false;
    // Guarded by toneMutex_, with tonePlaying_: speeds come from the posting
    // thread and switching from the settings observer.
    bool quiet_ = false;
    bool tonePlaying_ = false;
    double lastVerticalSpeed_ = 0;
    double threshold_ = 1.0;
};
