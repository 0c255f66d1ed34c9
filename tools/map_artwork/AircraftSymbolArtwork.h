// The top views of the map's aircraft symbol sets: light aircraft "ACFT",
// helicopter "HELO", glider "GLD", balloon "HAB" and jet "JET", nose up and
// symmetric about the vertical. Per set, 120 pixels square: the outline mask
// "<SET>_MASK@2x.png" and the shape "<SET>@2x.png" that the map tints in the
// aircraft's colour, a rim inside the mask, so that a white edge shows round
// the colour on any map. Both are white on clear.
#pragma once

#include "platform/graphics/CGImage.h"

#include <string>
#include <vector>

class AircraftSymbolArtwork {
public:
    static constexpr int kSide = 120;
    // How far the mask reaches beyond the shape, in pixels of the picture.
    static constexpr int kRim = 5;

    static std::vector<std::string> fileNames();
    // The picture of one file, owned by the caller (CGImageRelease); null for
    // a name not in fileNames().
    static CGImageRef render(const std::string& fileName);
};
