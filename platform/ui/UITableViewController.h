#pragma once

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

// A screen whose view is a table it feeds and answers: it is the table's
// data source and delegate, and its edit button puts the table in and out
// of editing.
class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStylePlain);

    // Loads the view.
    UITableView* tableView();
    void loadView() override;
    // The table is filled when the screen first comes on screen.
    void viewWillAppear(bool animated) override;

    bool isEditing() const noexcept { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The platform's edit button ("Edit", "Done" while editing), made once.
    UIBarButtonItem* editButtonItem();

    long tableView_numberOfRowsInSection(UITableView*, long) override { return 0; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath*) override { return nullptr; }

private:
    const UITableViewStyle style_;
    bool editing_ = false;
    bool filled_ = false;
    Ref<UIBarButtonItem> editButton_;
};
