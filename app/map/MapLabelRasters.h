// MapLabelRasters: the label pictures the map view draws over its overlay,
// asked of the label factory of the waypoint cache: a waypoint's identifier
// in a style, and the label along the target leg. The same factory is the
// waypoint cache's, which flushes the names that left its area. The map view
// makes one of its own; without one it draws no labels.
#pragma once

#include <string>

#include "app/aerodata/ToponymsFactory.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

class MapLabelRasters : public ToponymsFactory {
public:
    // The identifier drawn in the style ("font", "fontSize", "strokeColor",
    // "fillColor", "flipped"); nil when it cannot be made.
    virtual Ref<UIImage> rasterForString(const std::string& text, NSDictionary* style) = 0;
    // A leg's label, its text reading from the right end when `rightToLeft`;
    // nil when it cannot be made.
    virtual Ref<UIImage> vectorLabelForString(const std::string& text, bool rightToLeft) = 0;
};
