#include "platform/ui/UIAlertView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/AlertPresenter.h"

namespace {

class RecordingDelegate : public UIAlertViewDelegate {
public:
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override
    {
        taps.emplace_back(alertView, buttonIndex);
        visibleWhenTapped = alertView->isVisible();
        if (stopsRunLoop)
            NSRunLoop::currentRunLoop()->stop();
    }

    std::vector<std::pair<UIAlertView*, long>> taps;
    bool visibleWhenTapped = true;
    bool stopsRunLoop = false;
};

class UIAlertViewTest : public testing::Test {
protected:
    UIAlertViewTest()
    {
        PlatformClock::setCurrent(&clock);
        presenter->reset();
    }
    ~UIAlertViewTest() override
    {
        presenter->reset();
        PlatformClock::setCurrent(nullptr);
    }

    Ref<UIAlertView> confirmation(const char* title)
    {
        return makeRef<UIAlertView>(nsString(title), nsString("Are you sure?"), &delegate, nsString("Cancel"),
                                    std::vector<Ref<NSString>>{nsString("OK")});
    }

    ManualClock clock;
    AlertPresenter* const presenter = AlertPresenter::sharedPresenter();
    NSRunLoop* const loop = NSRunLoop::mainRunLoop();
    RecordingDelegate delegate;
};

TEST_F(UIAlertViewTest, ButtonsPutTheCancelButtonFirst)
{
    auto alert = confirmation("Delete");
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_STREQ(alert->buttonTitleAtIndex(0)->UTF8String(), "Cancel");
    EXPECT_STREQ(alert->buttonTitleAtIndex(1)->UTF8String(), "OK");
    EXPECT_THROW(alert->buttonTitleAtIndex(2), NSException);

    auto notice = makeRef<UIAlertView>(nsString("Notice"), nullptr, nullptr, nullptr,
                                       std::vector<Ref<NSString>>{nsString("Fine"), nullptr});
    EXPECT_EQ(notice->cancelButtonIndex(), -1);
    EXPECT_EQ(notice->numberOfButtons(), 1);
    EXPECT_EQ(notice->message(), nullptr);
}

TEST_F(UIAlertViewTest, AShownAlertIsRecordedAndAScriptedAnswerTapsItFromTheMainLoop)
{
    presenter->pushAnswer(1);
    {
        auto alert = confirmation("Delete");
        alert->show();
    }  // the presenter keeps it while it is on screen
    auto shown = presenter->shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    UIAlertView* alert = shown[0].get();
    EXPECT_STREQ(alert->title()->UTF8String(), "Delete");
    EXPECT_STREQ(alert->message()->UTF8String(), "Are you sure?");
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(delegate.taps.empty());  // a tap comes from the run loop, not from show()

    loop->runOnce();

    ASSERT_EQ(delegate.taps.size(), 1u);
    EXPECT_EQ(delegate.taps[0], std::make_pair(alert, 1L));
    EXPECT_FALSE(delegate.visibleWhenTapped);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewTest, AnswersGoToTheAlertsOnScreenOldestFirst)
{
    auto first = confirmation("First");
    auto second = confirmation("Second");
    first->show();
    second->show();
    loop->runOnce();
    EXPECT_TRUE(delegate.taps.empty());

    presenter->pushAnswer(0);
    presenter->pushAnswer(1);
    loop->runOnce();

    EXPECT_EQ(delegate.taps, (std::vector<std::pair<UIAlertView*, long>>{{first.get(), 0}, {second.get(), 1}}));
}

// How a confirmation waits for its answer: in a nested run of the main loop
// that the delegate stops.
TEST_F(UIAlertViewTest, AConfirmationWaitsInANestedRunUntilTheAnswer)
{
    delegate.stopsRunLoop = true;
    presenter->pushAnswer(1);
    bool stopped = false;
    loop->performBlock([&] {
        confirmation("Delete")->show();
        stopped = loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(60).get());
    });
    loop->runOnce();
    EXPECT_TRUE(stopped);
    ASSERT_EQ(delegate.taps.size(), 1u);
    EXPECT_EQ(delegate.taps[0].second, 1);
}

TEST_F(UIAlertViewTest, AScriptedAnswerThatNamesNoButtonIsAnError)
{
    presenter->pushAnswer(5);
    auto alert = confirmation("Delete");
    alert->show();
    EXPECT_THROW(loop->runOnce(), NSException);
    EXPECT_TRUE(delegate.taps.empty());
    EXPECT_TRUE(alert->isVisible());
    alert->tapButtonAtIndex(0);  // so that it leaves the screen
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(UIAlertViewTest, PlainTextStyleBringsOneFieldTheUserTypesInto)
{
    RecordingDelegate delegate;
    auto alert = makeRef<UIAlertView>(NSString::stringWithUTF8String("Please enter"), nullptr, &delegate,
                                      nullptr, std::vector<Ref<NSString>>{NSString::stringWithUTF8String("OK")});
    EXPECT_EQ(alert->textFieldAtIndex(0), nullptr);
    alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
    UITextField* field = alert->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    field->setText(NSString::stringWithUTF8String("4000"));
    alert->show();
    alert->tapButtonAtIndex(0);
    ASSERT_EQ(delegate.taps.size(), 1u);
    EXPECT_EQ(delegate.taps[0].first->textFieldAtIndex(0)->text()->text(), "4000");
    alert->setAlertViewStyle(UIAlertViewStyleDefault);
    EXPECT_EQ(alert->textFieldAtIndex(0), nullptr);
}

}  // namespace
