// The tablet's tools menu: the registry's tools, of which this system has
// none, under the title "kToolsTitle". Main thread only.
#pragma once

#include "app/shell/root/ConfigurationController.h"

class ToolsController_iPad : public ConfigurationController {
public:
    static constexpr const char* kSection = kToolsSection;

    static ToolsController_iPad* sharedController();
    // Its navigation controller, with a black bar.
    static UINavigationController* sharedNavigationController();

    const std::vector<std::string>& sections() override;
    void viewDidLoad() override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long) override { return nullptr; }
};
