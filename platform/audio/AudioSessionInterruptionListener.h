#pragma once

// Told when another audio user takes the device away and gives it back.
class AudioSessionInterruptionListener {
public:
    enum State { kEndInterruption = 0, kBeginInterruption = 1 };

    virtual ~AudioSessionInterruptionListener() = default;
    virtual void audioSessionInterruption(State state) = 0;
};
