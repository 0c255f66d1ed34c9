#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIViewController.h"

// A storyboard: screens and the prototype cells of their tables, found by
// identifier. Screens are built in code here, so a storyboard is a registry
// of makers, filled by the application before a screen is asked for. Main
// thread only.
class UIStoryboard : public NSObject {
public:
    using ControllerMaker = std::function<Ref<UIViewController>()>;
    using CellMaker = std::function<Ref<UITableViewCell>()>;

    // The storyboard of that name, made empty on first use.
    static UIStoryboard* storyboardWithName(const std::string& name);

    void registerViewController(const std::string& identifier, ControllerMaker maker);
    void registerPrototypeCell(const std::string& identifier, CellMaker maker);
    // A new screen; nil for an identifier nothing is registered under.
    Ref<UIViewController> instantiateViewControllerWithIdentifier(const std::string& identifier) const;
    // A reusable cell of the table, else a new prototype cell; nil for an
    // identifier with no prototype.
    Ref<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier, UITableView* table) const;

private:
    UIStoryboard() = default;

    std::map<std::string, ControllerMaker> controllers_;
    std::map<std::string, CellMaker> cells_;
};
