#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class UIActionSheet;
class UIAlertView;
class UIPrompt;

// Stands where the screen would show alerts and action sheets. It records
// every one shown and keeps those on screen alive; the user's answers come
// from a script of button indexes. Each scripted answer goes to the oldest
// prompt on screen that has no answer yet, and is tapped from the main run
// loop, like a real tap.
class AlertPresenter : public NSObject {
public:
    static AlertPresenter* sharedPresenter();

    // Every alert shown since the last reset, in order.
    std::vector<Ref<UIAlertView>> shownAlerts() const;
    std::vector<Ref<UIActionSheet>> shownActionSheets() const;
    // The next answer to give.
    void pushAnswer(long buttonIndex);
    // Forgets the alerts shown and the answers not given; alerts on screen stay
    // there, waiting for answers.
    void reset();

    // For UIPrompt.
    void present(UIPrompt* prompt);
    void dismiss(UIPrompt* prompt);

private:
    AlertPresenter() = default;

    void answerWaitingAlerts();  // with mutex_ held

    mutable std::mutex mutex_;
    std::vector<Ref<UIAlertView>> shown_;
    std::vector<Ref<UIActionSheet>> shownSheets_;
    // On screen and not yet answered; an answered prompt is held by its pending tap.
    std::deque<Ref<UIPrompt>> unanswered_;
    std::deque<long> answers_;
};
