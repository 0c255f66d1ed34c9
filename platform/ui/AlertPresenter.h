#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class UIAlertView;

// Stands where the screen would show alerts. It records every alert shown and
// keeps those on screen alive; the user's answers come from a script of button
// indexes. Each scripted answer goes to the oldest alert on screen that has no
// answer yet, and is tapped from the main run loop, like a real tap.
class AlertPresenter : public NSObject {
public:
    static AlertPresenter* sharedPresenter();

    // Every alert shown since the last reset, in order.
    std::vector<Ref<UIAlertView>> shownAlerts() const;
    // The next answer to give.
    void pushAnswer(long buttonIndex);
    // Forgets the alerts shown and the answers not given; alerts on screen stay
    // there, waiting for answers.
    void reset();

    // For UIAlertView.
    void present(UIAlertView* alert);
    void dismiss(UIAlertView* alert);

private:
    AlertPresenter() = default;

    void answerWaitingAlerts();  // with mutex_ held

    mutable std::mutex mutex_;
    std::vector<Ref<UIAlertView>> shown_;
    // On screen and not yet answered; an answered alert is held by its pending tap.
    std::deque<Ref<UIAlertView>> unanswered_;
    std::deque<long> answers_;
};
