#include "platform/ui/UIActionSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/NSStringText.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIView.h"

namespace {

class RecordingDelegate : public UIActionSheetDelegate, public UIAlertViewDelegate {
public:
    void actionSheet_clickedButtonAtIndex(UIActionSheet*, long index) override
    {
        events.push_back("clicked " + std::to_string(index));
    }
    void actionSheet_didDismissWithButtonIndex(UIActionSheet*, long index) override
    {
        events.push_back("dismissed " + std::to_string(index));
    }
    void alertView_clickedButtonAtIndex(UIAlertView*, long index) override
    {
        events.push_back("alert " + std::to_string(index));
    }
    std::vector<std::string> events;
};

class UIActionSheetTest : public ::testing::Test {
protected:
    UIActionSheetTest()
    {
        PlatformClock::setCurrent(&clock);
        presenter->reset();
    }
    ~UIActionSheetTest() override
    {
        presenter->reset();
        PlatformClock::setCurrent(nullptr);
    }
    Ref<UIActionSheet> sheet()
    {
        return makeRef<UIActionSheet>(nsString("Flight plan"), &delegate, nsString("Cancel"), nsString("Delete"),
                                      std::vector<Ref<NSString>>{nsString("Send"), nullptr, nsString("Copy")});
    }

    ManualClock clock;
    AlertPresenter* const presenter = AlertPresenter::sharedPresenter();
    RecordingDelegate delegate;
};

TEST_F(UIActionSheetTest, DestructiveFirstOthersThenCancelLast)
{
    auto choice = sheet();
    ASSERT_EQ(choice->numberOfButtons(), 4);
    const char* titles[] = {"Delete", "Send", "Copy", "Cancel"};
    for (long i = 0; i < 4; ++i)
        EXPECT_EQ(choice->buttonTitleAtIndex(i)->text(), titles[i]);
    EXPECT_EQ(choice->destructiveButtonIndex(), 0);
    EXPECT_EQ(choice->cancelButtonIndex(), 3);
    EXPECT_THROW(choice->buttonTitleAtIndex(4), NSException);
    auto plain = makeRef<UIActionSheet>(nullptr, nullptr, nullptr, nullptr, std::vector<Ref<NSString>>{nsString("A")});
    EXPECT_EQ(plain->cancelButtonIndex(), -1);
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);
}

TEST_F(UIActionSheetTest, ScriptedAnswersGoToAlertsAndSheetsInTheOrderShown)
{
    auto view = makeRef<UIView>(CGRectMake(0, 0, 320, 480));
    auto alert =
        makeRef<UIAlertView>(nsString("Fuel"), nullptr, &delegate, nsString("OK"), std::vector<Ref<NSString>>{});
    alert->show();
    sheet()->showInView(view.get());
    ASSERT_EQ(presenter->shownActionSheets().size(), 1u);
    UIActionSheet* shown = presenter->shownActionSheets()[0].get();
    EXPECT_EQ(shown->shownInView(), view.get());
    EXPECT_TRUE(shown->isVisible());

    UIDriver::answerAlert(0);
    UIDriver::answerAlert(1);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"alert 0", "clicked 1", "dismissed 1"}));
    EXPECT_FALSE(shown->isVisible());
}

TEST_F(UIActionSheetTest, DismissalByTheProgramTellsOnlyOfTheDismissal)
{
    auto choice = sheet();
    choice->showFromBarButtonItem(nullptr, true);
    choice->dismissWithClickedButtonIndex(choice->cancelButtonIndex(), true);
    choice->dismissWithClickedButtonIndex(0, true);  // no longer on screen: nothing
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"dismissed 3"}));
    UIDriver::answerAlert(0);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(delegate.events.size(), 1u);  // the answer found nothing on screen
}

}  // namespace
