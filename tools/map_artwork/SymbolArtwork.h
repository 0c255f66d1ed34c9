// The pictures of the moving map's waypoint symbols (at the screen's two
// scales, "name.png" and "name@2x.png"), its aerodrome and weather-station symbols, the logbook
// symbol of the light list cells, the obstacle pictures (ObstacleArtwork), the
// overlay's patterns, sign and marks (OverlayArtwork), the aircraft symbol
// sets (AircraftSymbolArtwork) and the placeholder pattern of missing tiles,
// drawn with the platform's drawing
// calls so that the resources folder can be regenerated identically.
#pragma once

#include "platform/graphics/CGImage.h"

#include <string>
#include <vector>

class SymbolArtwork {
public:
    // The file names, in the order they are written.
    static std::vector<std::string> fileNames();
    // The picture of one file, owned by the caller (CGImageRelease); null for
    // a name not in fileNames().
    static CGImageRef render(const std::string& fileName);
    // Writes every picture into the folder; false, with the file's name in
    // `failedFile`, as soon as one cannot be written.
    [[nodiscard]] static bool writeAll(const std::string& folder, std::string* failedFile);
};
