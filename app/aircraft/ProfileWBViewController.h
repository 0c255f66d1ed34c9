#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class BaseObject;
class UnitsAircraftProfile;
class WBAircraftProfile;

// Edits an aircraft's weight-and-balance profile one level of its tree at a
// time: the root shows the sections of "WB" ("empty", "limits",
// "weightsLocations"); a nested dictionary or list opens a new instance with
// a longer key path. Values are edited in place by the input cells; lists
// show their entries from 1 (entry 0 is the template a new entry copies),
// with an add row last. The root converts the profile to the chosen units
// when it gets it and back, then saves, when the user goes back from it.
class ProfileWBViewController : public UITableViewController {
public:
    static constexpr char kDefaultWBProfileChangedNotification[] = "DEFAULT_WB_PROFILE_CHANGED_NOTIFICATION";

    ProfileWBViewController();
    ~ProfileWBViewController() override;

    WBAircraftProfile* wbProfile() const noexcept { return wbProfile_; }
    UnitsAircraftProfile* unitsProfile() const noexcept { return unitsProfile_; }
    // Retains both; at the root also links them and converts the profile to
    // the chosen units. Below the root set parentKeyPath first.
    void setWbProfile(WBAircraftProfile* wbProfile, UnitsAircraftProfile* unitsProfile);
    // Empty at the root.
    const std::string& parentKeyPath() const noexcept { return parentKeyPath_; }
    void setParentKeyPath(std::string keyPath) { parentKeyPath_ = std::move(keyPath); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView* tableView,
                                                                        NSIndexPath* indexPath) override;
    void tableView_commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                                      NSIndexPath* indexPath) override;

    // The unit shown after an input field of that label key.
    Ref<NSString> _unitForKey(const std::string& key) const;

private:
    // What a row shows: its key path, the key that labels it, its value
    // (null for the add row) and, for list entries, its own label text.
    struct Row {
        std::string keyPath;
        std::string labelKey;
        BaseObject* value = nullptr;
        std::string label;
    };
    Row rowAt(const NSIndexPath* indexPath) const;
    bool isRoot() const { return parentKeyPath_.empty(); }
    BaseObject* parent() const;
    bool canDelete(const NSIndexPath* indexPath) const;
    void addEntry(const Row& row);
    void pushLevel(const Row& row, NSString* title);

    WBAircraftProfile* wbProfile_ = nullptr;
    UnitsAircraftProfile* unitsProfile_ = nullptr;
    std::string parentKeyPath_;
    std::vector<std::string> keys_;
};
