// The pictures of the map's own buttons, drawn over the map: the map-mode
// button's three faces (north up, track up, the map moved away from the
// aircraft), each a glyph on a white plate that reads over any map, 40
// points square.
#pragma once

#include <vector>

#include "tools/icons/GaugeArtwork.h"

class MapControlIconArtwork {
public:
    static const std::vector<GaugeArtwork::Picture>& pictures();
    static constexpr double kSize = 40;
};
