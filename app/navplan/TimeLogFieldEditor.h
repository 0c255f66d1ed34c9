#pragma once

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

class TimeController;

// What the small editors of a time log share: a grouped table whose first
// section holds one cell with the field, headed by a localised key. The
// value is read from the time log when the screen comes on (and the field
// takes the focus) and written back when it goes: there is no save or
// cancel button.
class TimeLogFieldEditor : public UIViewController, public UITableViewDataSource, public UITableViewDelegate,
                           public UITextFieldDelegate {
public:
    // The time log edited (not retained).
    TimeController* timeController() const { return timeController_; }
    void setTimeController(TimeController* controller) { timeController_ = controller; }
    UITableView* table() const { return table_.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 1; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 1; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    double tableView_heightForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    // The return key ends editing where an editor makes itself the field's delegate.
    bool textFieldShouldReturn(UITextField* textField) override;

    static Ref<NSString> localized(const char* key);
    // The flight log's screens turn from portrait only on a tablet.
    static bool allowsOrientation(UIInterfaceOrientation orientation);
    // The integer a text starts with (after spaces, an optional sign): 0 without digits.
    static long integerValue(const NSString* text);

protected:
    // `field` is placed in the cell, `fieldHeight` points high.
    TimeLogFieldEditor(std::string headerKey, Ref<UIView> field, double fieldHeight);

    virtual void loadValue() = 0;
    virtual void storeValue() = 0;
    UIView* field() const { return field_.get(); }
    UITableViewCell* fieldCell() const { return fieldCell_.get(); }

private:
    const std::string headerKey_;
    const double fieldHeight_;
    TimeController* timeController_ = nullptr;
    Ref<UIView> field_;
    Ref<UITableViewCell> fieldCell_;
    Ref<UITableView> table_;
};
