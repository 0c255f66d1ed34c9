#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/NSIndexPath.h"

class UITableView;
class UITableViewCell;

enum UITableViewCellEditingStyle : int {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

// What a table shows, asked row by row.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView*) { return 1; }
    virtual long tableView_numberOfRowsInSection(UITableView* tableView, long section) = 0;
    virtual Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) = 0;
    // None: no header.
    virtual Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long) { return nullptr; }
    // Text under a section's rows; nil for none.
    virtual Ref<NSString> tableView_titleForFooterInSection(UITableView*, long) { return nullptr; }
    // Titles of the index at the table's side; none: no index.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) { return {}; }
    // The section that a touched index title shows; by default the title's position.
    virtual long tableView_sectionForSectionIndexTitle(UITableView*, const std::string&, long index) { return index; }
    virtual bool tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath*) { return false; }
    virtual void tableView_moveRowAtIndexPath(UITableView*, NSIndexPath*, NSIndexPath*) {}
    virtual void tableView_commitEditingStyle(UITableView*, UITableViewCellEditingStyle, NSIndexPath*) {}
};
