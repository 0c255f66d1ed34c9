#include "platform/ui/AlertPresenter.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIAlertView.h"

AlertPresenter* AlertPresenter::sharedPresenter()
{
    static AlertPresenter* const presenter = [] {
        auto* shared = new AlertPresenter;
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
    answers_.clear();
}

void AlertPresenter::present(UIAlertView* alert)
{
    std::lock_guard lock(mutex_);
    shown_.push_back(alert);
    unanswered_.push_back(alert);
    answerWaitingAlerts();
}

void AlertPresenter::dismiss(UIAlertView* alert)
{
    Ref<UIAlertView> leaving(alert);  // let go after the lock
    std::lock_guard lock(mutex_);
    std::erase(unanswered_, leaving);
}

void AlertPresenter::answerWaitingAlerts()
{
    while (!unanswered_.empty() && !answers_.empty()) {
        Ref<UIAlertView> alert = std::move(unanswered_.front());
        unanswered_.pop_front();
        long buttonIndex = answers_.front();
        answers_.pop_front();
        NSRunLoop::mainRunLoop()->performBlock([alert, buttonIndex] { alert->tapButtonAtIndex(buttonIndex); });
    }
}
