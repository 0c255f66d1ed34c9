#include "app/navplan/SetTimeController.h"

#include "app/navplan/TimeLogFieldEditor.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"

namespace {

Ref<NSTimeZone> utc()
{
    return NSTimeZone::timeZoneForSecondsFromGMT(0);
}

}  // namespace

Ref<SetTimeController> SetTimeController::tempController()
{
    return makeRef<SetTimeController>();
}

SetTimeController::SetTimeController()
{
    setContentSizeForViewInPopover({320, 480});
}

void SetTimeController::setDate(Ref<NSDate> date)
{
    date_ = date;
    theNewDate_ = std::move(date);
}

UIDatePicker* SetTimeController::datePicker()
{
    view();
    return datePicker_.get();
}

UITableView* SetTimeController::actionView()
{
    view();
    return actionView_.get();
}

void SetTimeController::setMinimumDate(Ref<NSDate> date)
{
    datePicker()->setMinimumDate(std::move(date));
}

void SetTimeController::setMaximumDate(Ref<NSDate> date)
{
    datePicker()->setMaximumDate(std::move(date));
}

void SetTimeController::setAsTime(Ref<NSDate> date)
{
    datePicker()->setDate(date ? std::move(date) : NSDate::dateWithTimeIntervalSinceNow(0), true);
    changeDateInLabel();
}

void SetTimeController::setAsCurrentTime()
{
    setAsTime(nullptr);
}

void SetTimeController::changeDateInLabel()
{
    actionView()->reloadData();
}

void SetTimeController::loadView()
{
    UIViewController::loadView();
    const CGRect bounds = view()->bounds();
    datePicker_ = makeRef<UIDatePicker>(CGRectMake(0, 0, bounds.size.width, 0));
    datePicker_->setDatePickerMode(UIDatePickerModeDateAndTime);
    datePicker_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    datePicker_->addTarget(this, [this](UIControl*) { changeDateInLabel(); }, UIControlEventValueChanged);
    view()->addSubview(datePicker_);
    const double pickerHeight = datePicker_->frame().size.height;
    actionView_ = makeRef<UITableView>(
        CGRectMake(0, pickerHeight, bounds.size.width, bounds.size.height - pickerHeight), UITableViewStyleGrouped);
    actionView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    actionView_->setDataSource(this);
    actionView_->setDelegate(this);
    view()->addSubview(actionView_);
}

void SetTimeController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Times of the flight log are entered in UTC, whatever the device's zone.
    datePicker()->setTimeZone(utc());
    reset_ = false;
    setAsTime(date_);
}

void SetTimeController::viewWillDisappear(bool animated)
{
    theNewDate_ = reset_ ? nullptr : datePicker()->date();
    UIViewController::viewWillDisappear(animated);
}

bool SetTimeController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return TimeLogFieldEditor::allowsOrientation(orientation);
}

Ref<UITableViewCell> SetTimeController::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("timerCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "timerCell");
    const bool remove = indexPath->row() == 1;
    cell->textLabel()->setText(
        TimeLogFieldEditor::localized(remove ? "Delete date & time" : "Set as current date & time"));
    cell->textLabel()->setTextColor(remove ? UIColor::redColor() : UIColor::blackColor());
    return cell;
}

Ref<NSString> SetTimeController::tableView_titleForFooterInSection(UITableView*, long)
{
    // In the picker's zone, so the day read matches its wheels.
    NSDateFormatter formatter;
    formatter.setDateStyle(NSDateFormatterLongStyle);
    formatter.setTimeZone(utc());
    return formatter.stringFromDate(datePicker()->date().get());
}

void SetTimeController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath->row() == 0) {
        setAsCurrentTime();
        return;
    }
    reset_ = true;
    if (UINavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
