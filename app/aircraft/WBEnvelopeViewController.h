#pragma once

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

class UnitsAircraftProfile;
class WBCalculation;

// The result of a weight-and-balance calculation: the envelope chart with
// its axis labels, the take-off and zero-fuel centre of gravity and weight
// with pass or fail marks, and a warning when the aircraft is too heavy or
// out of balance.
class WBEnvelopeViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    WBEnvelopeViewController();
    ~WBEnvelopeViewController() override;

    // Both retained.
    void setCalculation(WBCalculation* calc, UnitsAircraftProfile* unitsProfile);
    WBCalculation* calc() const noexcept { return calc_; }

    UIImageView* graphView() const noexcept { return graphView_.get(); }
    UILabel* verticalAxisLabel() const noexcept { return verticalAxisLabel_.get(); }
    UILabel* horizontalAxisLabel() const noexcept { return horizontalAxisLabel_.get(); }
    UITableView* tableView() { return static_cast<void>(view()), table_.get(); }
    // The grid steps given to the last chart (it takes coarser ones for wide ranges).
    int armStep() const noexcept { return armStep_; }
    int weightStep() const noexcept { return weightStep_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;

private:
    WBCalculation* calc_ = nullptr;
    UnitsAircraftProfile* unitsProfile_ = nullptr;
    Ref<UIImageView> graphView_;
    Ref<UILabel> verticalAxisLabel_;
    Ref<UILabel> horizontalAxisLabel_;
    Ref<UITableView> table_;
    Ref<NSString> armUnit_;
    Ref<NSString> weightUnit_;
    int armStep_ = 0;
    int weightStep_ = 0;
};
