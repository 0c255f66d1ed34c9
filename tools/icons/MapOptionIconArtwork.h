// The pictures of the map's option rows (on white table cells) and of the
// waypoint card's rows (on its dark list): the four widget rows (a small map
// scene showing the widget, 56 points square, for rows 64 points high), one
// swatch per airspace class row in the colours and line of its drawing (30
// points square), and the card's visual and instrument chart rows and its
// row that stores a waypoint in the user's database (30 points square).
#pragma once

#include <vector>

#include "tools/icons/GaugeArtwork.h"

class MapOptionIconArtwork {
public:
    static const std::vector<GaugeArtwork::Picture>& pictures();
    static constexpr double kWidgetSize = 56, kRowSize = 30;
};
