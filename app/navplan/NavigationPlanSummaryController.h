// The summary screen of a navigation plan: its title, totals (legs,
// distance, time, fuel), the default aircraft whose performance they use,
// and the wind. The title and the wind are edited here and stored in the
// plan (held by reference); the plan is saved when the screen goes,
// duplicated to a new file, or sent by mail as a link that restores it.
// Main thread.
#pragma once

#include <cstddef>
#include <string>

#include "app/common/AppContext.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/mail/MFMailComposeViewControllerDelegate.h"
#include "platform/ui/UIActionSheetDelegate.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

class NavigationPlanSummaryController : public UIViewController,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate,
                                        public UITextFieldDelegate,
                                        public UIActionSheetDelegate,
                                        public MFMailComposeViewControllerDelegate {
public:
    static constexpr char kTabImage[] = "logs.png";
    // Wind speeds above this, in the user's unit, are stored as none.
    static constexpr double kMaximumWindSpeed = 100;

    explicit NavigationPlanSummaryController(const AppContext& context);
    // A new screen titled with the localised "kSummary"; the caller sets the plan.
    static Ref<NavigationPlanSummaryController> tempController(const AppContext& context);

    void setNavigationPlan(Ref<NSMutableDictionary> plan) { navigationPlan_ = std::move(plan); }
    const Ref<NSMutableDictionary>& navigationPlan() const noexcept { return navigationPlan_; }

    // The plan's values and the aircraft's into the fields, then the table.
    void displayValues();
    // The fields into the plan: the title, the wind within its limits in
    // m/s, the direction within 0 to 360; "cruise_speed" is dropped. A change
    // of title or wind marks the active route dirty.
    void storeValues();
    // Stores, names the plan's file when it has none, writes it and clears
    // the active route's dirty flag.
    void save(UIBarButtonItem* sender);
    // Offers duplicating the plan and sending it by mail.
    void presentActions();
    void resignKeyboard();
    // The plan under a new file name and its title followed by " copy", saved.
    void duplicate();
    // A mail whose link restores the plan, or the "email_not_configured" alert.
    void sendByMail();

    UITableView* tableView() const noexcept { return table_.get(); }
    UITextField* nameField() const noexcept { return nameField_.get(); }
    UITextField* aircraftSpeedField() const noexcept { return aircraftSpeedField_.get(); }
    UITextField* aircraftFuelFlowField() const noexcept { return aircraftFuelFlowField_.get(); }
    UITextField* windDirectionField() const noexcept { return windDirectionField_.get(); }
    UITextField* windSpeedField() const noexcept { return windSpeedField_.get(); }
    UILabel* windSpeedUnitLabel() const noexcept { return windSpeedUnitLabel_.get(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    void textFieldDidEndEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void actionSheet_clickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) override;
    void mailComposeController_didFinishWithResult(MFMailComposeViewController* controller, MFMailComposeResult result,
                                                   NSError* error) override;

private:
    // A cell of the screen's own: caption (tag 1), field and unit label.
    Ref<UITableViewCell> makeFieldCell(Ref<UITextField>& field, Ref<UILabel>* unit, bool editable);
    Ref<UITableViewCell> infoCell(UITableView* tableView, const char* caption, const std::string& value);
    Ref<UITableViewCell> aircraftCell(UITableView* tableView);
    // The title and the wind as the fields show them, combined.
    std::size_t hashOfShownValues() const;

    const AppContext& context_;
    Ref<NSMutableDictionary> navigationPlan_;
    Ref<UITableView> table_;
    Ref<UITableViewCell> nameCell_, aircraftSpeedCell_, aircraftFuelFlowCell_, windDirectionCell_, windSpeedCell_;
    Ref<UITextField> nameField_, aircraftSpeedField_, aircraftFuelFlowField_, windDirectionField_, windSpeedField_;
    Ref<UILabel> aircraftSpeedUnitLabel_, aircraftFuelFlowUnitLabel_, windSpeedUnitLabel_;
    std::size_t hashValue_ = 0;
};
