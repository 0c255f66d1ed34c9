#pragma once

#include "platform/foundation/Ref.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

// The block time and landings flown before the logbook was kept, which its
// totals start from: hours and minutes in one cell, landings in another,
// read from the user settings on appearing and stored on leaving (minutes
// above 59 are taken as they are). Texts without digits count as 0.
class InitialTimeAndLandingsController : public UIViewController, public UITableViewDataSource,
                                         public UITableViewDelegate, public UITextFieldDelegate {
public:
    static Ref<InitialTimeAndLandingsController> tempController();
    InitialTimeAndLandingsController();

    UITextField* hours() const { return hours_.get(); }
    UITextField* minutes() const { return minutes_.get(); }
    UITextField* landings() const { return landings_.get(); }
    UITableView* table() const { return table_.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 1; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    bool textFieldShouldReturn(UITextField* textField) override;

private:
    Ref<UITextField> numberField(CGRect frame);

    Ref<UITextField> hours_;
    Ref<UITextField> minutes_;
    Ref<UITextField> landings_;
    Ref<UITableViewCell> timeCell_;
    Ref<UITableViewCell> landingsCell_;
    Ref<UITableView> table_;
};
