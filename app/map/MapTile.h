#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

class UIColor;
class UIImage;

// The map's background colour and the pictures made from it, shared by the
// sources and tiles of the moving map.
class MapTile : public NSObject {
public:
    // Made once from the setting "noBackgroundColor": 2 transparent, 1 the
    // sea colour, anything else white; kept until replaced.
    static Ref<UIColor> defaultBackgroundColor();
    // Replaces the kept colour (nil: rebuilt from the setting on the next
    // read) and drops the background picture made with the old one.
    static void setDefaultBackgroundColor(Ref<UIColor> colour);
    // A 32 x 32 picture of the background colour, kept until the colour changes.
    static Ref<UIImage> imageWithDefaultBackgroundColor();
};
