#include "app/navplan/InitialTimeAndLandingsController.h"

#include <string>

#include "app/navplan/FlightLogValues.h"
#include "app/navplan/TimeLogFieldEditor.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UILabel.h"

namespace {

using V = FlightLogValues;

constexpr const char* kTimeKey = "flightTimeInitialCount";  // minutes
constexpr const char* kLandingsKey = "landingsInitialCount";
// Hours take five digits, minutes two; the landings field ends where the minutes do.
constexpr double kHoursWidth = 72, kMinutesWidth = 40, kLandingsWidth = 56, kFieldHeight = 31, kCellHeight = 44;

long storedInteger(const char* key)
{
    return V::integerOf(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(key).get()).get());
}

void storeInteger(const char* key, long value)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(value), nsString(key));
}

Ref<NSString> integerText(long value)
{
    return nsString(std::to_string(value));
}

// A unit's name just right of its field.
void addUnit(UITableViewCell* cell, const char* unit, double x)
{
    Ref<UILabel> label = makeRef<UILabel>(CGRectMake(x, 0, 40, kCellHeight));
    label->setText(nsString(unit));
    cell->contentView()->addSubview(label);
}

}  // namespace

Ref<InitialTimeAndLandingsController> InitialTimeAndLandingsController::tempController()
{
    return makeRef<InitialTimeAndLandingsController>();
}

InitialTimeAndLandingsController::InitialTimeAndLandingsController()
{
    setTitle(TimeLogFieldEditor::localized("#Initial flight time & landing"));
    setContentSizeForViewInPopover({320, 480});
}

Ref<UITextField> InitialTimeAndLandingsController::numberField(CGRect frame)
{
    Ref<UITextField> field = makeRef<UITextField>(frame);
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setTextAlignment(NSTextAlignmentRight);
    field->setDelegate(this);
    return field;
}

void InitialTimeAndLandingsController::loadView()
{
    UIViewController::loadView();
    table_ = makeRef<UITableView>(view()->bounds(), UITableViewStyleGrouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);

    // The fields sit at the cells' right end, each followed by its unit.
    const double width = table_->bounds().size.width - 20;
    const double top = (kCellHeight - kFieldHeight) / 2;
    timeCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "timeCell");
    timeCell_->setFrame(CGRectMake(0, 0, width, kCellHeight));
    timeCell_->textLabel()->setText(TimeLogFieldEditor::localized("#blocktime"));
    const double minutesX = width - 44 - kMinutesWidth, hoursX = minutesX - 20 - kHoursWidth;
    hours_ = numberField(CGRectMake(hoursX, top, kHoursWidth, kFieldHeight));
    minutes_ = numberField(CGRectMake(minutesX, top, kMinutesWidth, kFieldHeight));
    timeCell_->contentView()->addSubview(hours_);
    addUnit(timeCell_.get(), "h", hoursX + kHoursWidth + 4);
    timeCell_->contentView()->addSubview(minutes_);
    addUnit(timeCell_.get(), "min", minutesX + kMinutesWidth + 4);

    landingsCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "landingsCell");
    landingsCell_->setFrame(CGRectMake(0, 0, width, kCellHeight));
    landingsCell_->textLabel()->setText(TimeLogFieldEditor::localized("#Landings"));
    landings_ = numberField(CGRectMake(minutesX + kMinutesWidth - kLandingsWidth, top, kLandingsWidth, kFieldHeight));
    landingsCell_->contentView()->addSubview(landings_);
    for (UITableViewCell* cell : {timeCell_.get(), landingsCell_.get()})
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
}

void InitialTimeAndLandingsController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    view();
    const long minutes = storedInteger(kTimeKey);
    hours_->setText(integerText(minutes / 60));
    minutes_->setText(integerText(minutes % 60));
    landings_->setText(integerText(storedInteger(kLandingsKey)));
    table_->reloadData();
}

void InitialTimeAndLandingsController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    hours_->becomeFirstResponder();
}

void InitialTimeAndLandingsController::viewWillDisappear(bool animated)
{
    storeInteger(kTimeKey, TimeLogFieldEditor::integerValue(minutes_->text()) +
                               60 * TimeLogFieldEditor::integerValue(hours_->text()));
    storeInteger(kLandingsKey, TimeLogFieldEditor::integerValue(landings_->text()));
    UIViewController::viewWillDisappear(animated);
}

bool InitialTimeAndLandingsController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return TimeLogFieldEditor::allowsOrientation(orientation);
}

Ref<UITableViewCell> InitialTimeAndLandingsController::tableView_cellForRowAtIndexPath(UITableView*,
                                                                                      NSIndexPath* indexPath)
{
    return indexPath->section() == 0 ? timeCell_ : landingsCell_;
}

void InitialTimeAndLandingsController::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                         NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

bool InitialTimeAndLandingsController::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}
