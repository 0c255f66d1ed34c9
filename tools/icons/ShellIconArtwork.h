// The pictures of the application shell: the tablet toolbar's buttons (white
// glyphs for the black bar, 40 points square), the tab pictures of the
// modules and menu screens (grey-blue, 30 points square), the notepad's lock
// and erase symbols (white, 32 points square) and the two product pictures of
// the other-products screen.
#pragma once

#include <vector>

#include "tools/icons/GaugeArtwork.h"

class ShellIconArtwork {
public:
    static const std::vector<GaugeArtwork::Picture>& pictures();
    static constexpr double kToolbarSize = 40, kTabSize = 30, kNotepadSize = 32;
    static constexpr CGSize kProductSize{300, 260};
};
