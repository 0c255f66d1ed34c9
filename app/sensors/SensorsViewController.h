#pragma once

#include "platform/ui/UITableViewController.h"

class SensorsManager;

// The list of input sources: one section per section of the sensors manager
// ("Location", "Attitude", "Pressure"), its sources in the manager's order
// with their status lights. A row opens that source's settings screen. The
// layout is stored each time the screen shows.
class SensorsViewController : public UITableViewController {
public:
    // A new screen titled "Sensors" with the "inputs.png" tab image, over the
    // given manager (the shared one when none is given; not retained).
    static Ref<SensorsViewController> createController(SensorsManager* manager = nullptr);

    explicit SensorsViewController(SensorsManager* manager);
    ~SensorsViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewDidAppear(bool animated) override;
    void refreshTable();
    // Nothing: sources are not added or removed here.
    void addSensor() {}

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView*, UITableViewCellEditingStyle, NSIndexPath*) override {}

private:
    SensorsManager* manager() const;

    SensorsManager* const sm_;
};
