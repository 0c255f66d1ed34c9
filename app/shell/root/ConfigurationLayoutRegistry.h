// ConfigurationLayoutRegistry: the module registry as the instrument layout
// editor sees it. The shared registry installs one for the process when it is
// made. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "app/common/InstrumentLayoutRegistry.h"

class ConfigurationController;

class ConfigurationLayoutRegistry : public InstrumentLayoutRegistry {
public:
    explicit ConfigurationLayoutRegistry(ConfigurationController* registry) : registry_(registry) {}

    std::vector<std::string> primaryInstruments() override;
    std::vector<std::string> secondaryInstruments() override;
    UIViewController* moduleForKey(const std::string& identifier) override;
    // Hands the editor's order to the registry.
    void reloadInstrumentLayout() override;
    void popInstrumentsMenuToRoot() override;

private:
    ConfigurationController* registry_;
};
