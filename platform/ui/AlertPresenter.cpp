/*
 * Matches prompts with scripted button indexes through two queues, so it does not matter whether
 * the prompt or its answer comes first. Showing a prompt and pushing an answer each fill one queue
 * and then pair off what they can, under the same mutex. The taps themselves are handed to the
 * main run loop.
 */
#include "platform/ui/AlertPresenter.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIActionSheet.h"
#include "platform/ui/UIAlertView.h"

AlertPresenter* AlertPresenter::sharedPresenter()
{
    static AlertPresenter* const presenter = [] {
        auto* shared = new AlertPresenter;
        // This reference is not given back, so the presenter lasts until the process ends.
        shared->retain();
        return shared;
    }();
    return presenter;
}

std::vector<Ref<UIAlertView>> AlertPresenter::shownAlerts() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<Ref<UIActionSheet>> AlertPresenter::shownActionSheets() const
{
    std::lock_guard lock(mutex_);
    return shownSheets_;
}

void AlertPresenter::pushAnswer(long buttonIndex)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(buttonIndex);
    answerWaitingAlerts();
}

void AlertPresenter::reset()
{
    std::lock_guard lock(mutex_);
    shown_.clear();
    shownSheets_.clear();
    answers_.clear();
}

void AlertPresenter::present(UIPrompt* prompt)
{
    std::lock_guard lock(mutex_);
    if (auto* alert = dynamic_cast<UIAlertView*>(prompt))
        shown_.push_back(alert);
    else if (auto* sheet = dynamic_cast<UIActionSheet*>(prompt))
        shownSheets_.push_back(sheet);
    // Outside the two record lists, so reset() leaves the prompt waiting.
    unanswered_.push_back(prompt);
    answerWaitingAlerts();
}

void AlertPresenter::dismiss(UIPrompt* prompt)
{
    // Locals are destroyed in reverse order: the mutex is unlocked first, and a last reference
    // then goes without it held.
    Ref<UIPrompt> leaving(prompt);  // let go after the lock
    std::lock_guard lock(mutex_);
    std::erase(unanswered_, leaving);
}

void AlertPresenter::answerWaitingAlerts()
{
    while (!unanswered_.empty() && !answers_.empty()) {
        Ref<UIPrompt> prompt = std::move(unanswered_.front());
        unanswered_.pop_front();
        long buttonIndex = answers_.front();
        answers_.pop_front();
        // The block's own reference keeps the prompt alive once it has left the queue.
        NSRunLoop::mainRunLoop()->performBlock([prompt, buttonIndex] { prompt->tapButtonAtIndex(buttonIndex); });
    }
}
