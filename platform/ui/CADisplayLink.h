#pragma once

#include <functional>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Ref.h"

class NSRunLoop;

// Calls its action in step with a 60 Hz screen, every frameInterval frames,
// as a repeating timer of the run loop it is added to (the loop keeps it
// until it is invalidated).
class CADisplayLink : public NSObject {
public:
    using Action = std::function<void(CADisplayLink*)>;
    static constexpr double frameDuration = 1.0 / 60;

    static Ref<CADisplayLink> displayLinkWithTarget(Action action);
    ~CADisplayLink() override;

    long frameInterval() const noexcept { return frameInterval_; }
    // Values below 1 are ignored; takes effect at once when running.
    void setFrameInterval(long interval);
    bool isPaused() const noexcept { return paused_; }
    void setPaused(bool paused) noexcept { paused_ = paused; }
    // When the last frame was shown (the run loop clock's seconds), and one frame's length.
    double timestamp() const noexcept { return timestamp_; }
    double duration() const noexcept { return frameDuration; }

    void addToRunLoop(NSRunLoop* runLoop);
    void invalidate();

private:
    explicit CADisplayLink(Action action) : action_(std::move(action)) {}
    void schedule();

    Action action_;
    Ref<NSTimer> timer_;
    NSRunLoop* runLoop_ = nullptr;
    long frameInterval_ = 1;
    bool paused_ = false;
    double timestamp_ = 0;
};
