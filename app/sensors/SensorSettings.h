#pragma once

#include "app/sensors/InputAdapterAbstract.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewController.h"

// One source's screen: its make and model and description, its on/off
// switch with the status light, the rows the source adds, and for a source
// that is not standard one row more.
class SensorSettings : public UITableViewController {
public:
    // A new screen titled "Module titles" for the source (retained).
    static Ref<SensorSettings> createSourceSettingsForSource(Ref<InputAdapterAbstract> source);

    explicit SensorSettings(Ref<InputAdapterAbstract> source);
    ~SensorSettings() override;

    InputAdapterAbstract* source() const noexcept { return source_.get(); }
    UITableViewCell* turnOnCell() const noexcept { return turnOnCell_.get(); }
    UISwitch* theSwitch() const noexcept { return theSwitch_.get(); }

    void viewDidLoad() override;
    void viewDidUnload() override;
    void refreshTable();
    // The switch turned: the source starts or stops.
    void moduleSwitch();

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    const Ref<InputAdapterAbstract> source_;
    Ref<UITableViewCell> turnOnCell_;
    Ref<UISwitch> theSwitch_;
    Ref<UITableViewCell> ipCell_;
};
