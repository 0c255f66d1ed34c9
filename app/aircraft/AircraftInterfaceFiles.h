#pragma once

#include <string>

#include "platform/foundation/NSString.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

// The cell layouts the aircraft screens load by name ("CheckmarkCell",
// "UITextInputPostfixedCell", "DisclosureCell", "AddRowCell",
// "BasicInfoCell"): their makers, registered as interface files before a
// screen loads, and the lookups the screens share. Main thread only.
class AircraftInterfaceFiles {
public:
    // Registers every layout once.
    static void registerInterfaceFiles();
    // A cell of the layout of that name; a name nothing is registered under
    // is reported as an error (the screen would show an empty cell) and
    // gives nil.
    static Ref<UITableViewCell> dequeueCell(const std::string& identifier, UITableView* table);
    // The key's text in the bundle's string table (the key itself when it has none).
    static Ref<NSString> localized(const std::string& key);
};
