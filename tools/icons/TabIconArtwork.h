// The pictures of the tab bar's items that the screens name: weather,
// outside sources, user waypoints, time log, weight-and-balance
// calculator, and the waypoint selector's nearby list and search. The tab bar draws an item's picture as it is, so the glyphs
// carry their own grey-blue on a clear ground, in a 30-point square.
#pragma once

#include <vector>

#include "tools/icons/GaugeArtwork.h"

class TabIconArtwork {
public:
    static const std::vector<GaugeArtwork::Picture>& pictures();
    static constexpr double kSize = 30;
};
