#pragma once

#include <functional>
#include <string>

#include "platform/ui/UITableView.h"

// Cells by reuse identifier: a reusable one of the table, else a new one from
// the "interface file" of that name. Screens are built in code here, so an
// interface file is a maker registered under its name; the application
// registers every one at start-up. Main thread only.
class UITableViewCellDequeue {
public:
    using Maker = std::function<Ref<UITableViewCell>()>;

    static void registerInterfaceFile(const std::string& name, Maker maker);
    // Nil, reported as an error, when the table has none to reuse and no file has that name.
    static Ref<UITableViewCell> dequeueCellWithIdentifier(const std::string& identifier, UITableView* table);
};
