#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class InstrumentLayoutRegistry;

// The screen on which the user reorders the instrument modules: the
// registry's primary then secondary modules in one table, always in
// reordering mode, the first ones highlighted (four on a phone, two on a
// tablet) because the tab bar or the main screen shows them. The
// configuration module never shows, nor on a tablet the map and the flight
// time. When the screen has gone the registry rebuilds its lists from the
// new order.
class InstrumentsLayoutController : public UITableViewController {
public:
    static InstrumentsLayoutController* sharedController();
    // The registry the editor reads and tells (not owned; null for none).
    static void setRegistry(InstrumentLayoutRegistry* registry);

    InstrumentsLayoutController();

    const std::vector<std::string>& instrumentsList() const noexcept { return instrumentsList_; }
    void setInstrumentsList(std::vector<std::string> list) { instrumentsList_ = std::move(list); }
    // The rows highlighted: 4 on a phone, 2 on a tablet.
    static long highlightCount();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_willDisplayCell(UITableView* tableView, UITableViewCell* cell, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    bool tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath*) override { return true; }
    void tableView_moveRowAtIndexPath(UITableView* tableView, NSIndexPath* from, NSIndexPath* to) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }
    bool tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath*) override { return false; }

private:
    std::vector<std::string> instrumentsList_;
};
