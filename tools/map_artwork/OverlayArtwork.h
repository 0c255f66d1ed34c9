// The pictures the map draws over its cells and with the route: the striped
// band patterns of the restricted, danger and prohibited areas
// ("reddashpattern.png", "purpledashpattern.png", "bluedashpattern.png"), the
// NOTAM area's warning sign ("warning_yellow@2x.png") and the 10-, 5- and
// 2-minute marks of the track vector ("10.png", "5.png", "2.png" and their
// "@2x" forms).
#pragma once

#include "platform/graphics/CGImage.h"

#include <string>
#include <vector>

class OverlayArtwork {
public:
    // The side of a band pattern's cell, in pixels: the band repeats it.
    static constexpr int kPatternSide = 16;

    static std::vector<std::string> fileNames();
    // The picture of one file, owned by the caller (CGImageRelease); null for
    // a name not in fileNames().
    static CGImageRef render(const std::string& fileName);
};
