// FrequenciesController: the frequencies of a user aerodrome. Its list is
// the record's own "Frequencies", so each change is a change of the record.
// A frequency deleted here is only noted by the store: the row goes when the
// waypoint is saved, never before.
#pragma once

#include "app/aerodata/AbstractListController.h"
#include "platform/foundation/NSMutableArray.h"

class CustomWaypointsController;

class FrequenciesController : public AbstractListController {
public:
    // Deletions go to the store, which carries them out with the next save.
    explicit FrequenciesController(CustomWaypointsController& store);

    // Toggles the table's editing mode.
    void editFrequencies();
    // Appends a frequency of type "AFIS" and opens the editor on it.
    void addFrequency();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;

    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

private:
    long frequencyCount() const;

    CustomWaypointsController& store_;
};
