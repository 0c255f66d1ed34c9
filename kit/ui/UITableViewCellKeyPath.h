#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UITableViewCell.h"

// The key path any table cell can carry: where in a document its value lives.
class UITableViewCellKeyPath {
public:
    static NSString* keyPath(const UITableViewCell* cell);
    static void setKeyPath(UITableViewCell* cell, Ref<NSString> keyPath);
};
