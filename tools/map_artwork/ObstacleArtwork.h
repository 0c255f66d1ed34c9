// The sixteen obstacle pictures of the map, at the screen's two scales: the
// file names the obstacle symbols load ("06_Chimney.png", 24 pixels) and
// their "@2x" forms (48 pixels).
#pragma once

#include "platform/graphics/CGImage.h"

#include <string>
#include <vector>

class ObstacleArtwork {
public:
    static constexpr int kSide = 24;

    static std::vector<std::string> fileNames();
    // The picture of one file, owned by the caller (CGImageRelease); null for
    // a name not in fileNames().
    static CGImageRef render(const std::string& fileName);
};
