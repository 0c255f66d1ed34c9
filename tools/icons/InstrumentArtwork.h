// The pictures of the round instruments and the slip ball: faces, cards,
// rings, needles, bars, flags, the glass tube and the ball, drawn with the
// platform's drawing calls. The dials take their figures from the same
// scales the instruments turn their needles by (DialScales). Its list and
// writer also hold the engine gauges' and the tab bar items' pictures.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/CGImage.h"

class InstrumentArtwork {
public:
    // The picture names without their extension, in the order they are written.
    static std::vector<std::string> names();
    // The picture at 1 (points) or 2 pixels per point, owned by the caller
    // (CGImageRelease); null for a name not in names().
    static CGImageRef render(const std::string& name, int scale);
    // Writes "<name>.png" and "<name>@2x.png" of every picture into the
    // folder; false, with the file's name in `failedFile`, as soon as one
    // cannot be written.
    [[nodiscard]] static bool writeAll(const std::string& folder, std::string* failedFile);
};
