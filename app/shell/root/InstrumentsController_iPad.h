// The tablet's instruments menu: the instrument modules the current layout of
// the main screen leaves without a place, each opened inside the menu's own
// navigation. Main thread only.
#pragma once

#include "app/shell/root/ConfigurationController.h"

class InstrumentsController_iPad : public ConfigurationController {
public:
    static constexpr char kSection[] = "kInstrumentsTitle";

    // Titled "kInstrumentsTitle" (localised).
    static InstrumentsController_iPad* sharedController();
    // Its navigation controller, with a black bar.
    static UINavigationController* sharedNavigationController();

    const std::vector<std::string>& instruments() const noexcept { return instruments_; }
    void setInstruments(std::vector<std::string> instruments) { instruments_ = std::move(instruments); }

    const std::vector<std::string>& sections() override;
    std::vector<std::string> sectionsContentForSectionName(const std::string& name) override;
    void viewDidAppear(bool animated) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long) override { return nullptr; }
    // Rows show the shared registry's modules (not this menu's own).
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* table, NSIndexPath* indexPath) override;

private:
    std::vector<std::string> instruments_;
    std::vector<std::string> sections_;
};
