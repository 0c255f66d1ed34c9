#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UITableViewController.h"

class BaseObject;
class UnitsAircraftProfile;
class WBAircraftProfile;
class WBCalculation;

// The weight-and-balance calculator of the default aircraft: the load
// stations of a working copy of its profile, one level at a time (the root
// lists seat rows, tanks, baggage areas and other items; a seat row or a
// station opens a new level on the same calculation). Loads are typed into
// the calculation, never saved, and stay until the default aircraft or its
// profile changes; "Calculate" opens the result screen.
class WBCalcViewController : public UITableViewController {
public:
    WBCalcViewController();
    ~WBCalcViewController() override;

    // The calculator, made once and kept.
    static WBCalcViewController* sharedController();
    // What the configuration screen's calculator row does: opens the shared
    // calculator titled "W&B: <name>" on top of `configuration` when the
    // default aircraft exists, has its folder, is named in the settings and
    // has a complete weight-and-balance profile; otherwise explains why in
    // an alert.
    static void openFromConfiguration(UIViewController* configuration);

    WBCalculation* calc() const noexcept { return calc_; }
    WBAircraftProfile* wbProfile() const noexcept { return wbProfile_; }
    // A new working copy of the profile (owned).
    void setWbProfile(WBAircraftProfile* profile);
    const std::string& parentKeyPath() const noexcept { return parentKeyPath_; }
    UIBarButtonItem* calculateButton() const noexcept { return calculateButton_.get(); }
    // The default aircraft's units.
    UnitsAircraftProfile* unitsProfile() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Drops the calculation (root only): back to the root, loads gone.
    void wbProfileChanged();
    // Opens the result screen.
    void calculate();
    Ref<NSString> _unitForKey(const std::string& key) const;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }

private:
    struct Row {
        std::string keyPath;
        std::string key;
        BaseObject* value = nullptr;
        std::string label;
    };
    bool isRoot() const { return parentKeyPath_.empty(); }
    BaseObject* parent() const;
    Row rowAt(const NSIndexPath* indexPath) const;
    void buildCalculation();
    void stopObserving();

    WBAircraftProfile* wbProfile_ = nullptr;
    WBCalculation* calc_ = nullptr;
    std::vector<std::string> keys_;
    std::string parentKeyPath_;
    Ref<UIBarButtonItem> calculateButton_;
    bool observing_ = false;
};
