/*
 * Checks both alert routes against a scripted presenter that records the alerts shown and supplies
 * the button taps. Plain alerts are followed from the posting thread to the screen and through
 * both notification centers. Confirmations get their answer queued beforehand, or from a message
 * handled during the wait, because the asking call does not return until a button is tapped.
 */
#include "qlx/alert/BaseUserAlert.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseObject_Handler.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

// What an alert shows: title, message and button titles in index order.
std::vector<std::string> contents(const UIAlertView* alert)
{
    // Title and message take the first two places, so the button with index i stands at i + 2: a
    // default confirmation reads {"Plan", "Delete the plan?", "Cancel", "OK"}.
    std::vector<std::string> shown {textOf(alert->title()), textOf(alert->message())};
    for (long i = 0; i < alert->numberOfButtons(); ++i)
        shown.push_back(textOf(alert->buttonTitleAtIndex(i)));
    return shown;
}

// The presenter is shared by the whole process, so it is reset before and after each test;
// otherwise alerts or unused answers would leak into the next one. Its pointer is initialised as a
// member, before the constructor's body uses it.
class BaseUserAlertTest : public EventLoopTest {
protected:
    BaseUserAlertTest() { presenter->reset(); }
    ~BaseUserAlertTest() override { presenter->reset(); }

    // Taps the cancel button of the alert on screen (a plain alert has no other).
    void dismiss()
    {
        // The answer is queued first, and the single pass of the run loop then delivers it as a
        // tap.
        presenter->pushAnswer(0);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    AlertPresenter* const presenter = AlertPresenter::sharedPresenter();
};

// Joining the worker proves that the post has finished, so the empty list that follows shows the
// alert waiting for the main loop and not a slow thread.
TEST_F(BaseUserAlertTest, AnAlertShownFromAWorkerAppearsAtTheNextTickWithOKByDefault)
{
    BaseAutoreleasePool pool;
    std::thread worker([] {
        // The worker makes its own temporary strings, so it needs a pool on its own thread.
        BaseAutoreleasePool workerPool;
        BaseUserAlert::show(baseString("Fuel"), baseString("Fuel is low"), nullptr);
    });
    worker.join();
    EXPECT_TRUE(presenter->shownAlerts().empty());

    loop->runOnce();
    // The list is kept in a local so that the same alert can be examined again after it has been
    // dismissed.
    auto shown = presenter->shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(contents(shown[0].get()), (std::vector<std::string> {"Fuel", "Fuel is low", "OK"}));
    EXPECT_EQ(shown[0]->cancelButtonIndex(), 0);
    EXPECT_EQ(shown[0]->delegate(), nullptr);
    EXPECT_TRUE(shown[0]->isVisible());
    dismiss();
    EXPECT_FALSE(shown[0]->isVisible());
}

// The loop is never run before the check, so an alert that waited for a tick would fail the size
// test. The bytes ff fe cannot occur in UTF-8, which covers invalid text, while the null message
// covers missing text.
TEST_F(BaseUserAlertTest, AnAlertShownOnTheMainThreadAppearsAtOnceAndBadTextShowsEmpty)
{
    BaseAutoreleasePool pool;
    BaseUserAlert::show(baseString("\xff\xfe"), nullptr, baseString("Close"));
    auto shown = presenter->shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(contents(shown[0].get()), (std::vector<std::string> {"", "", "Close"}));
    dismiss();
}

// One post is observed twice: by a base object at the base center and by a block at the platform
// center. Both must see the same title and sender, which shows that the record and the singleton
// cross the bridge intact.
TEST_F(BaseUserAlertTest, TheAlertTravelsAsTheDataWithTheSingletonAsSender)
{
    struct Watcher : BaseObject {
        std::vector<std::string> titles;
        std::vector<BaseObject*> senders;
        BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject* sender) override
        {
            auto* record = dynamic_cast<BaseDictionary*>(data);
            BaseString* title = record ? record->stringForCStringKey("_user_alert_title", nullptr) : nullptr;
            // The placeholder records a missing title as a visible mismatch instead of dropping
            // the notification from the list.
            titles.push_back(title ? title->cString() : "(none)");
            senders.push_back(sender);
            return nullptr;
        }
    };
    BaseAutoreleasePool pool;
    auto watcher = adoptRef(new Watcher());
    NotificationCenter::defaultCenter()->addObserver(watcher, baseString("_show_user_alert_notification"));
    // Only the address of this variable matters: it identifies the observer when adding and
    // removing it.
    int platformObserver = 0;
    std::vector<std::string> platformTitles;
    std::vector<const BaseObject*> platformSenders;
    NSNotificationCenter::defaultCenter()->addObserver(
        &platformObserver,
        [&](NSNotification* notification) {
            // The platform notification carries the base sender inside a handler object, which has
            // to be unwrapped before the pointers can be compared.
            auto* handler = dynamic_cast<BaseObject_Handler*>(notification->object());
            platformSenders.push_back(handler ? handler->getBaseObject() : nullptr);
            auto* title = notification->userInfo()
                              ? dynamic_cast<NSString*>(
                                    notification->userInfo()->objectForKey(nsString("_user_alert_title").get()).get())
                              : nullptr;
            platformTitles.push_back(title ? title->UTF8String() : "(none)");
        },
        nsString("_show_user_alert_notification").get(), nullptr);

    BaseUserAlert::show(baseString("Fuel"), baseString("Fuel is low"), nullptr);
    // The block captures locals by reference, so it is removed before they go out of scope.
    NSNotificationCenter::defaultCenter()->removeObserver(&platformObserver);
    dismiss();

    EXPECT_EQ(watcher->titles, (std::vector<std::string> {"Fuel"}));
    EXPECT_EQ(watcher->senders, (std::vector<BaseObject*> {BaseUserAlert::sharedAlert()}));
    EXPECT_EQ(platformTitles, (std::vector<std::string> {"Fuel"}));
    EXPECT_EQ(platformSenders, (std::vector<const BaseObject*> {BaseUserAlert::sharedAlert()}));
}

// Each row pairs a tapped index with the expected result, once with default titles and once with
// custom ones. Index 1 must confirm and index 0 must not, whatever the buttons are called.
TEST_F(BaseUserAlertTest, AskConfirmationAnswersWhetherTheConfirmingButtonWasTapped)
{
    struct Case {
        long answer;
        const char* confirm;
        const char* cancel;
        bool confirmed;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {1, nullptr, nullptr, true, {"Cancel", "OK"}},
        {0, nullptr, nullptr, false, {"Cancel", "OK"}},
        {1, "Delete", "Keep", true, {"Keep", "Delete"}},
        {0, "Delete", "Keep", false, {"Keep", "Delete"}},
    };
    BaseAutoreleasePool pool;
    for (const Case& c : cases) {
        // Clearing the previous row's alert keeps the expected count at one. The answer has to be
        // queued before asking, since the call blocks.
        presenter->reset();
        presenter->pushAnswer(c.answer);
        bool confirmed = BaseUserAlert::askConfirmation(baseString("Plan"), baseString("Delete the plan?"),
                                                        baseString(c.confirm), baseString(c.cancel));
        EXPECT_EQ(confirmed, c.confirmed) << "answer " << c.answer;
        auto shown = presenter->shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        std::vector<std::string> expected {"Plan", "Delete the plan?"};
        expected.insert(expected.end(), c.buttons.begin(), c.buttons.end());
        EXPECT_EQ(contents(shown[0].get()), expected);
        EXPECT_FALSE(shown[0]->isVisible());
    }
}

TEST_F(BaseUserAlertTest, TheEventLoopKeepsTickingWhileAConfirmationWaits)
{
    // Answers the confirmation when a message posted beforehand from a worker
    // is delivered, which only a tick during the nested run can do.
    struct Answerer : BaseObject {
        AlertPresenter* presenter;
        bool onMainThread = false;
        explicit Answerer(AlertPresenter* p) : presenter(p) {}
        BaseObject* handleRequest(BaseString*, BaseObject*, BaseObject*) override
        {
            onMainThread = isMainThread();
            presenter->pushAnswer(1);
            return nullptr;
        }
    };
    BaseAutoreleasePool pool;
    auto answerer = adoptRef(new Answerer(presenter));
    NotificationCenter::defaultCenter()->addObserver(answerer, baseString("AnswerNow"));
    // Posting from a worker leaves the message pending until a tick. Posted on the main thread, it
    // would be delivered at once, before the confirmation exists.
    std::thread worker([&] {
        BaseAutoreleasePool workerPool;
        loop->postMessage(baseString("AnswerNow"), nullptr, nullptr, 0);
    });
    worker.join();

    // No answer is queued at this point, so a true result can only come from the Answerer running
    // inside the nested run.
    EXPECT_TRUE(BaseUserAlert::askConfirmation(baseString("Plan"), baseString("Keep going?"), nullptr, nullptr));
    EXPECT_TRUE(answerer->onMainThread);
}

}  // namespace
