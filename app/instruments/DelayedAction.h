#pragma once

#include <functional>
#include <memory>

// One action performed later on the main run loop, which a new schedule or a
// cancel replaces; the owner's destruction cancels it, so it never runs on a
// dead owner. Main thread only.
class DelayedAction {
public:
    DelayedAction() = default;
    ~DelayedAction() { cancel(); }
    DelayedAction(const DelayedAction&) = delete;
    DelayedAction& operator=(const DelayedAction&) = delete;

    void schedule(double delay, std::function<void()> action);
    void cancel();
    bool pending() const noexcept { return *pending_; }

private:
    // The generation of the latest schedule; older performs find it moved on.
    std::shared_ptr<unsigned> generation_ = std::make_shared<unsigned>(0);
    std::shared_ptr<bool> pending_ = std::make_shared<bool>(false);
};
