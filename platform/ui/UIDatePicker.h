#pragma once

#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIControl.h"

enum UIDatePickerMode {
    UIDatePickerModeTime,
    UIDatePickerModeDate,
    UIDatePickerModeDateAndTime,
};

// A date chosen on wheels, one a field, read in the picker's time zone (the
// system's unless set): in date-and-time mode the day, hour and minute; in
// date mode the month, day and year; in time mode the hour and minute. A
// wheel turned by the user wraps within its field without carrying into the
// next (the date wheel runs on over months and years), the result is kept
// within the minimum and maximum, and value-changed is sent.
class UIDatePicker : public UIControl {
public:
    // Opens on the present moment of the platform clock.
    explicit UIDatePicker(CGRect frame = CGRectZero);

    UIDatePickerMode datePickerMode() const noexcept { return mode_; }
    void setDatePickerMode(UIDatePickerMode mode);
    Ref<NSDate> date() const { return date_; }
    // Kept within the range; sends nothing.
    void setDate(Ref<NSDate> date, bool animated = false);
    Ref<NSDate> minimumDate() const { return minimum_; }
    void setMinimumDate(Ref<NSDate> date);
    Ref<NSDate> maximumDate() const { return maximum_; }
    void setMaximumDate(Ref<NSDate> date);
    // Nil for the system's zone.
    Ref<NSTimeZone> timeZone() const { return timeZone_; }
    void setTimeZone(Ref<NSTimeZone> zone);

    long numberOfComponents() const;
    // The selected row of a wheel as it reads ("Tue Dec 15", "09").
    std::string selectedText(long component) const;
    // The user turns a wheel by `rows` (negative back).
    void spinComponent(long component, long rows);

    void drawRect(CGRect rect) override;
    // The wheels' selected rows, "Tue Dec 15 | 09 | 05".
    std::string describeContents() const override;

private:
    enum class Field { Day, Month, DayOfMonth, Year, Hour, Minute };
    Field fieldOf(long component) const;
    double widthShare(long component) const;
    long offsetAt(double seconds) const;
    // The field's text with its wheel turned by `rows` from the present date.
    std::string textAt(Field field, long rows) const;
    double shifted(Field field, long rows) const;

    UIDatePickerMode mode_ = UIDatePickerModeDateAndTime;
    Ref<NSDate> date_;
    Ref<NSDate> minimum_;
    Ref<NSDate> maximum_;
    Ref<NSTimeZone> timeZone_;
};
