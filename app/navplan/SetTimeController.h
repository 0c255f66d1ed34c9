#pragma once

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

// The time editor a time-log row opens: a date picker in UTC over a table of
// two actions ("Set as current date & time", "Delete date & time") whose
// footer reads the picker's date. Leaving keeps the picker's date as the
// result, or nil after "Delete date & time".
class SetTimeController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static Ref<SetTimeController> tempController();
    SetTimeController();

    Ref<NSDate> date() const { return date_; }
    // The time the editor opens on (now when nil); also the result until the
    // editor has been shown and left.
    void setDate(Ref<NSDate> date);
    // The result: the picker's date when the editor went, nil for "delete".
    Ref<NSDate> theNewDate() const { return theNewDate_; }
    bool reset() const noexcept { return reset_; }

    void setMinimumDate(Ref<NSDate> date);
    void setMaximumDate(Ref<NSDate> date);
    // Moves the picker to the date (or to now), the footer following.
    void setAsTime(Ref<NSDate> date);
    void setAsCurrentTime();

    UIDatePicker* datePicker();
    UITableView* actionView();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForFooterInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    void changeDateInLabel();

    Ref<NSDate> date_;
    Ref<NSDate> theNewDate_;
    bool reset_ = false;
    Ref<UIDatePicker> datePicker_;
    Ref<UITableView> actionView_;
};
