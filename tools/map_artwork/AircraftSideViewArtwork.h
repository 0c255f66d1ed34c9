// The side views of the aircraft symbol sets for the vertical profile under
// the map: "<SET>_SIDE.png" (64 × 32) and "<SET>_SIDE@2x.png" (128 × 64) for
// "ACFT", "HELO", "GLD", "HAB" and "JET", nose to the right (the direction of
// flight along the profile), a dark silhouette with a white rim so that it
// shows on the sky and on the terrain alike.
#pragma once

#include "platform/graphics/CGImage.h"

#include <string>
#include <vector>

class AircraftSideViewArtwork {
public:
    static constexpr int kWidth = 64, kHeight = 32;

    static std::vector<std::string> fileNames();
    // The picture of one file, owned by the caller (CGImageRelease); null for
    // a name not in fileNames().
    static CGImageRef render(const std::string& fileName);
};
