// ShellServices: what the shell's screens ask of the areas above them (the
// settings screen's actions, the map's search after a runway-filter change,
// the sensors' part of the issue report, the form cells' flight-plan field
// checks, the downloads' keep-awake, the cell layouts loaded by name),
// installed once at start-up.
#pragma once

#include <functional>

class ShellServices {
public:
    // `desktopSync` follows the settings screen's desktop-sync switch once it
    // has stored and synchronised the setting.
    static void install(std::function<void(bool enabled)> desktopSync);
};
