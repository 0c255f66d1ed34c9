// POINameIDController: the identifier and name of a user waypoint. Left,
// it takes the name as typed, and the identifier as typed unless another
// user waypoint bears it already: then the pilot is told and the record
// keeps its identifier.
#pragma once

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/TextFieldCell.h"

class CustomWaypointsController;

class POINameIDController : public AbstractListController {
public:
    // The store decides whether an identifier is free.
    explicit POINameIDController(CustomWaypointsController& store);

    std::string nibName() const override { return "POINameIDController"; }

    TextFieldCell* identCell() const noexcept { return identCell_.get(); }
    TextFieldCell* nameCell() const noexcept { return nameCell_.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;

private:
    CustomWaypointsController& store_;
    Ref<TextFieldCell> identCell_;
    Ref<TextFieldCell> nameCell_;
};
