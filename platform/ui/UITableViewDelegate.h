#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UITableViewDataSource.h"

// How a table's rows look and what selecting them does.
class UITableViewDelegate {
public:
    virtual ~UITableViewDelegate() = default;
    // Negative: the table's row height.
    virtual double tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath*) { return -1; }
    virtual void tableView_willDisplayCell(UITableView*, UITableViewCell*, NSIndexPath*) {}
    virtual void tableView_didSelectRowAtIndexPath(UITableView*, NSIndexPath*) {}
    virtual UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*)
    {
        return UITableViewCellEditingStyleDelete;
    }
    virtual bool tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath*) { return true; }
};
