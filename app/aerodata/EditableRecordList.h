// EditableRecordList: what the list screens of a user waypoint's runways and
// frequencies share: the record's own list, which they change in place, and
// the last row that adds an item.
#pragma once

#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

class EditableRecordList {
public:
    // The record's list under the key, put in the record as an editable list
    // when it is missing or a fixed one (as read from a database).
    static Ref<NSMutableArray> listInRecord(NSMutableDictionary* record, const char* key);
    // The "add" row ("addCell"): the green plus, the text in bold 22 points,
    // dark blue, and a disclosure indicator.
    static Ref<UITableViewCell> addCell(UITableView* tableView, const char* text);
};
