#include "platform/ui/UIDatePicker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

namespace {

// 2026-12-31 23:59:00 UTC, a Thursday.
constexpr double kYearEnd = 1798761540;
// 2024-01-31 12:00:00 UTC.
constexpr double kJanuary = 1706702400;
// 2024-02-29 08:30:00 UTC.
constexpr double kLeapDay = 1709195400;

Ref<NSDate> at(double seconds)
{
    return NSDate::dateWithTimeIntervalSince1970(seconds);
}

class UIDatePickerTest : public testing::Test {
protected:
    UIDatePickerTest()
    {
        PlatformClock::setCurrent(&clock);
        picker = makeRef<UIDatePicker>(CGRectMake(0, 0, 320, 216));
        picker->setTimeZone(NSTimeZone::timeZoneWithAbbreviation("UTC"));
        picker->addTarget(this, [this](UIControl*) { sent.push_back(picker->date()->timeIntervalSince1970()); },
                          UIControlEventValueChanged);
    }
    ~UIDatePickerTest() override { PlatformClock::setCurrent(nullptr); }

    ManualClock clock{kJanuary};
    Ref<UIDatePicker> picker;  // made on the manual clock
    std::vector<double> sent;
};

TEST_F(UIDatePickerTest, OpensOnThePresentMomentOfTheClock)
{
    EXPECT_EQ(picker->date()->timeIntervalSince1970(), kJanuary);
    EXPECT_EQ(picker->describeContents(), "Wed Jan 31 | 12 | 00");
}

TEST_F(UIDatePickerTest, WheelsWrapWithinTheirFieldAndTheDateWheelCarries)
{
    struct Case {
        const char* what;
        UIDatePickerMode mode;
        long offset;  // of the picker's zone, seconds east of UTC
        double start;
        long component, rows;
        double expected;
        const char* shown;
    };
    const Case cases[] = {
        {"minute past 59 stays in the hour", UIDatePickerModeDateAndTime, 0, kYearEnd, 2, 1, kYearEnd - 59 * 60,
         "Thu Dec 31 | 23 | 00"},
        {"hour past 23 stays in the day", UIDatePickerModeDateAndTime, 0, kYearEnd, 1, 2, kYearEnd - 22 * 3600,
         "Thu Dec 31 | 01 | 59"},
        {"date wheel runs into the next year", UIDatePickerModeDateAndTime, 0, kYearEnd, 0, 1, kYearEnd + 86400,
         "Fri Jan 1 | 23 | 59"},
        {"date wheel back over a month", UIDatePickerModeDateAndTime, 0, kJanuary + 86400, 0, -2,
         kJanuary - 86400, "Tue Jan 30 | 12 | 00"},
        {"hour read in the picker's zone", UIDatePickerModeTime, 19800, kYearEnd, 0, 1, kYearEnd + 3600, "06 | 29"},
        {"month keeps the day within the new month", UIDatePickerModeDate, 0, kJanuary, 0, 1,
         kJanuary + 29 * 86400, "February | 29 | 2024"},
        {"month back from January stays in the year", UIDatePickerModeDate, 0, kJanuary, 0, -1,
         kJanuary + 335 * 86400, "December | 31 | 2024"},
        {"day of the month wraps within it", UIDatePickerModeDate, 0, kJanuary, 1, 1, kJanuary - 30 * 86400,
         "January | 1 | 2024"},
        {"year from a leap day", UIDatePickerModeDate, 0, kLeapDay, 2, 1, kLeapDay + 365 * 86400,
         "February | 28 | 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        picker->setDatePickerMode(c.mode);
        picker->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(c.offset));
        picker->setDate(at(c.start));
        sent.clear();
        picker->spinComponent(c.component, c.rows);
        EXPECT_EQ(picker->date()->timeIntervalSince1970(), c.expected);
        EXPECT_EQ(picker->describeContents(), c.shown);
        EXPECT_EQ(sent, std::vector<double>{c.expected});
    }
}

TEST_F(UIDatePickerTest, DatesStayInTheRangeAndSettingSendsNothing)
{
    picker->setMinimumDate(at(kJanuary - 3600));
    picker->setMaximumDate(at(kJanuary + 3600));
    picker->setDate(at(kJanuary - 86400));
    EXPECT_EQ(picker->date()->timeIntervalSince1970(), kJanuary - 3600);
    EXPECT_TRUE(sent.empty());

    picker->setDate(at(kJanuary));
    picker->spinComponent(1, 3);  // three hours on, past the maximum
    EXPECT_EQ(picker->date()->timeIntervalSince1970(), kJanuary + 3600);
    EXPECT_EQ(sent, std::vector<double>{kJanuary + 3600});

    // A narrower range moves the date already chosen.
    picker->setMaximumDate(at(kJanuary));
    EXPECT_EQ(picker->date()->timeIntervalSince1970(), kJanuary);
    // Wheels that are not there turn nothing.
    picker->spinComponent(3, 1);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(UIDatePickerTest, TheDriverTurnsOnlyAPickerAFingerReaches)
{
    Ref<UIWindow> window = makeRef<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->addSubview(picker);
    window->makeKeyAndVisible();
    EXPECT_TRUE(UIDriver::spinWheel(picker.get(), 2, 5));
    EXPECT_EQ(picker->selectedText(2), "05");

    picker->setEnabled(false);
    EXPECT_FALSE(UIDriver::spinWheel(picker.get(), 2, 5));
    picker->setEnabled(true);
    Ref<UIView> cover = makeRef<UIView>(CGRectMake(0, 0, 320, 300));
    window->addSubview(cover);
    EXPECT_FALSE(UIDriver::spinWheel(picker.get(), 2, 5));
    EXPECT_EQ(picker->selectedText(2), "05");
    window->setHidden(true);
}

}  // namespace
