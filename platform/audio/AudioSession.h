#pragma once

#include <mutex>

#include "platform/audio/AudioSessionInterruptionListener.h"
#include "platform/foundation/NSObject.h"

// The application's audio session: its category, whether it is active, and
// the listener told of interruptions. Nothing else on this machine competes
// for the sound device, so interruptions come only from tests
// (beginInterruption, endInterruption). Thread-safe; the listener is called
// on the thread that drives the interruption, outside the session's lock.
class AudioSession : public NSObject {
public:
    enum Category { kSoloAmbientSound = 0, kAmbientSound = 1, kMediaPlayback = 2 };

    static AudioSession* sharedSession();

    // Sets the listener (not retained; null forgets it).
    void initialize(AudioSessionInterruptionListener* listener);
    void setCategory(Category category);
    Category category();
    void setActive(bool active);
    bool isActive();

    // Drive an interruption: tell the listener.
    void beginInterruption();
    void endInterruption();

private:
    AudioSession() = default;
    void tell(AudioSessionInterruptionListener::State state);

    std::mutex lock_;
    AudioSessionInterruptionListener* listener_ = nullptr;
    Category category_ = kSoloAmbientSound;
    bool active_ = false;
};
