#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class BaseUserDefaults;

// The one-of-many setting screen: its choices (shown localised), one of
// which is marked, the index of the stored choice under `settingName`.
// Choosing a row stores its index at once and tells the application that
// units may have changed; leaving the screen stores and tells again.
class MultivaluesSettingController : public UITableViewController {
public:
    // A new picker, to be given its choices, key and title by the opener.
    static Ref<MultivaluesSettingController> tempController();

    // Over `store`, the base library's settings store (the shared one when null).
    explicit MultivaluesSettingController(BaseUserDefaults* store = nullptr);
    ~MultivaluesSettingController() override;

    const std::vector<std::string>& values() const noexcept { return values_; }
    void setValues(std::vector<std::string> values) { values_ = std::move(values); }
    const std::string& settingName() const noexcept { return settingName_; }
    void setSettingName(std::string name) { settingName_ = std::move(name); }
    int selectedValue() const noexcept { return selectedValue_; }

    // Stores `selectedValue` under the key, synchronised to the platform
    // defaults, refreshes the settings screen and posts "UnitsChanged" and
    // "UnitsChangedGPS" with this picker as sender.
    void storeValueAndNotify();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_willDisplayCell(UITableView* tableView, UITableViewCell* cell, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

protected:
    BaseUserDefaults* store() const noexcept { return store_; }

private:
    BaseUserDefaults* store_;
    std::vector<std::string> values_;
    std::string settingName_;
    int selectedValue_ = 0;
};
