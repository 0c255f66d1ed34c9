#pragma once

#include <string>

#include "qlx/core/BaseObject.h"

class BaseMorse;

// A navaid's identifier heard in Morse: the pattern played as dot, dash and
// pause samples queued on "MORSE_CHANNEL", back to back.
class AudioMorse : public BaseObject {
public:
    static constexpr const char* kChannel = "MORSE_CHANNEL";
    static constexpr const char* kDot = "Morse_dot.wav";
    static constexpr const char* kDash = "Morse_dash.wav";
    static constexpr const char* kSilence = "Morse_silence.wav";

    // Loads the three samples.
    AudioMorse();
    ~AudioMorse() override;

    const char* className() const override;

    void playMorse(const std::string& text);
    void stopMorse();
    // With `preview`, a dash when the channel is idle.
    void setMorseGain(float gain, bool preview);

private:
    BaseMorse* morse_;
};
