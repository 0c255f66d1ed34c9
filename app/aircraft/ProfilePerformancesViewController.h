#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UISplitViewController.h"
#include "platform/ui/UIStoryboard.h"
#include "platform/ui/UITableViewController.h"

class AircraftProfile;
class BaseObject;

// Browses and edits the "performance" tables of an aircraft profile, one
// level at a time. A numbered table (its last key in byte order holds
// "~key", as "~keyPower" or "~keyAltitude") lists its entries by number with
// an add row last, and entries can be added (a copy of the marker's value,
// the template) and deleted; other levels list their values. The detail side
// of a split view; new levels come from the storyboard under
// "performancesController".
class ProfilePerformancesViewController : public UITableViewController,
                                          public UIAlertViewDelegate,
                                          public UISplitViewControllerDelegate {
public:
    static constexpr char kStoryboardIdentifier[] = "performancesController";

    ProfilePerformancesViewController();
    ~ProfilePerformancesViewController() override;

    // Registers this screen and the prototype cells it uses ("AddRowCell",
    // "CheckmarkCell") in the storyboard.
    static void registerInStoryboard(UIStoryboard* storyboard);

    // Loads the profile file at the path and shows it; hides the master popover.
    void setDetailInfo(const std::string& path);
    const std::string& detailInfo() const noexcept { return detailInfo_; }
    AircraftProfile* profile() const noexcept { return profile_; }
    // Retained.
    void setProfile(AircraftProfile* profile);
    const std::string& parentKeyPath() const noexcept { return parentKeyPath_; }
    void setParentKeyPath(std::string keyPath) { parentKeyPath_ = std::move(keyPath); }
    const std::vector<std::string>& keys() const noexcept { return keys_; }
    bool inputByKey() const noexcept { return inputByKey_; }
    UIPopoverController* masterPopoverController() const noexcept { return masterPopoverController_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    // Rereads the keys of the level and puts them in display order.
    void _updateKeys();
    Ref<NSString> _unitForKey(const std::string& key) const;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView* tableView,
                                                                        NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;
    void splitViewController_willHideViewController(UISplitViewController* split, UIViewController* master,
                                                    UIBarButtonItem* item, UIPopoverController* popover) override;
    void splitViewController_willShowViewController(UISplitViewController* split, UIViewController* master,
                                                    UIBarButtonItem* item) override;

private:
    BaseObject* root() const;
    bool isAddRow(const NSIndexPath* indexPath) const;
    std::string keyPathOfRow(long row) const;

    std::string detailInfo_;
    AircraftProfile* profile_ = nullptr;
    std::string parentKeyPath_;
    std::vector<std::string> keys_;
    bool inputByKey_ = false;
    long section_ = 0;
    std::string keyPathAddCell_;
    Ref<NSIndexPath> multiChoiceIndexPath_;
    Ref<UIPopoverController> masterPopoverController_;
};
