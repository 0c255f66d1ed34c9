#include "platform/ui/UIDatePicker.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/CivilTime.h"
#include "platform/ui/UIFlatStyle.h"

namespace {

constexpr double kHeight = 216;
constexpr double kRowHeight = 36;
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

long wrapped(long value, long count)
{
    return ((value % count) + count) % count;
}

int daysInMonth(long year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::string twoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

UIDatePicker::UIDatePicker(CGRect frame)
    : UIControl({frame.origin, {frame.size.width, kHeight}}), date_(NSDate::dateWithTimeIntervalSinceNow(0))
{
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode)
{
    mode_ = mode;
    setNeedsDisplay();
}

void UIDatePicker::setDate(Ref<NSDate> date, bool)
{
    if (!date)
        return;
    double seconds = date->timeIntervalSince1970();
    if (maximum_)
        seconds = std::min(seconds, maximum_->timeIntervalSince1970());
    if (minimum_)
        seconds = std::max(seconds, minimum_->timeIntervalSince1970());
    date_ = seconds == date->timeIntervalSince1970() ? std::move(date) : NSDate::dateWithTimeIntervalSince1970(seconds);
    setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(Ref<NSDate> date)
{
    minimum_ = std::move(date);
    setDate(date_);
}

void UIDatePicker::setMaximumDate(Ref<NSDate> date)
{
    maximum_ = std::move(date);
    setDate(date_);
}

void UIDatePicker::setTimeZone(Ref<NSTimeZone> zone)
{
    timeZone_ = std::move(zone);
    setNeedsDisplay();
}

long UIDatePicker::numberOfComponents() const
{
    return mode_ == UIDatePickerModeTime ? 2 : 3;
}

UIDatePicker::Field UIDatePicker::fieldOf(long component) const
{
    static const Field dateAndTime[] = {Field::Day, Field::Hour, Field::Minute};
    static const Field date[] = {Field::Month, Field::DayOfMonth, Field::Year};
    static const Field time[] = {Field::Hour, Field::Minute};
    const long index = std::clamp(component, 0L, numberOfComponents() - 1);
    switch (mode_) {
    case UIDatePickerModeDate:
        return date[index];
    case UIDatePickerModeTime:
        return time[index];
    default:
        return dateAndTime[index];
    }
}

double UIDatePicker::widthShare(long component) const
{
    static const double dateAndTime[] = {0.5, 0.25, 0.25};
    static const double date[] = {0.45, 0.2, 0.35};
    static const double time[] = {0.5, 0.5};
    switch (mode_) {
    case UIDatePickerModeDate:
        return date[component];
    case UIDatePickerModeTime:
        return time[component];
    default:
        return dateAndTime[component];
    }
}

long UIDatePicker::offsetAt(double seconds) const
{
    return (timeZone_ ? timeZone_ : NSTimeZone::systemTimeZone())->secondsFromGMTAt(seconds);
}

double UIDatePicker::shifted(Field field, long rows) const
{
    const double now = date_->timeIntervalSince1970();
    CivilTime civil = CivilTime::at(now, offsetAt(now));
    switch (field) {
    case Field::Day:
        civil.day += static_cast<int>(rows);  // carries over months and years
        break;
    case Field::Month:
        civil.month = static_cast<int>(wrapped(civil.month - 1 + rows, 12)) + 1;
        break;
    case Field::DayOfMonth:
        civil.day = static_cast<int>(wrapped(civil.day - 1 + rows, daysInMonth(civil.year, civil.month))) + 1;
        break;
    case Field::Year:
        civil.year += rows;
        break;
    case Field::Hour:
        civil.hour = static_cast<int>(wrapped(civil.hour + rows, 24));
        break;
    case Field::Minute:
        civil.minute = static_cast<int>(wrapped(civil.minute + rows, 60));
        break;
    }
    if (field != Field::Day)
        civil.day = std::min(civil.day, daysInMonth(civil.year, civil.month));
    // The zone's offset at the new moment, which a change of daylight saving moves.
    const double guess = civil.secondsSince1970(offsetAt(now));
    return civil.secondsSince1970(offsetAt(guess));
}

std::string UIDatePicker::textAt(Field field, long rows) const
{
    const double seconds = rows ? shifted(field, rows) : date_->timeIntervalSince1970();
    const CivilTime civil = CivilTime::at(seconds, offsetAt(seconds));
    switch (field) {
    case Field::Day:
        return std::string(kWeekdays[civil.weekday - 1]) + " " + std::string(kMonths[civil.month - 1], 3) + " " +
               std::to_string(civil.day);
    case Field::Month:
        return kMonths[civil.month - 1];
    case Field::DayOfMonth:
        return std::to_string(civil.day);
    case Field::Year:
        return std::to_string(civil.year);
    case Field::Hour:
        return twoDigits(civil.hour);
    case Field::Minute:
        return twoDigits(civil.minute);
    }
    return {};
}

std::string UIDatePicker::selectedText(long component) const
{
    return textAt(fieldOf(component), 0);
}

void UIDatePicker::spinComponent(long component, long rows)
{
    if (component < 0 || component >= numberOfComponents() || rows == 0)
        return;
    setDate(NSDate::dateWithTimeIntervalSince1970(shifted(fieldOf(component), rows)));
    sendActionsForControlEvents(UIControlEventValueChanged);
}

std::string UIDatePicker::describeContents() const
{
    std::string text;
    for (long component = 0; component < numberOfComponents(); ++component)
        text += (component ? " | " : "") + selectedText(component);
    return text;
}

void UIDatePicker::drawRect(CGRect rect)
{
    // The wheels: the selected rows in a band across the middle, two rows
    // either side of it dimmed.
    UIFlatStyle::fill(rect, {1, 1, 1});
    const double middle = CGRectGetMidY(rect);
    UIFlatStyle::fill({{rect.origin.x + 8, middle - kRowHeight / 2}, {rect.size.width - 16, kRowHeight}},
                      UIFlatStyle::selection, 8);
    Ref<UIFont> selected = UIFont::systemFontOfSize(21), other = UIFont::systemFontOfSize(18);
    double x = rect.origin.x + 8;
    const double width = rect.size.width - 16;
    for (long component = 0; component < numberOfComponents(); ++component) {
        const double columnWidth = width * widthShare(component);
        for (long rows = -2; rows <= 2; ++rows) {
            const CGRect row{{x, middle - kRowHeight / 2 + rows * kRowHeight}, {columnWidth, kRowHeight}};
            UIFlatStyle::text(textAt(fieldOf(component), rows), row, rows ? other.get() : selected.get(),
                              rows ? UIFlatStyle::dimText : UIFlatStyle::ink, NSTextAlignmentCenter);
        }
        x += columnWidth;
    }
}
