#pragma once

#include "platform/foundation/Ref.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGPath.h"

class CALayer;

// The map view as the map manager draws into it: the rectangle it draws in,
// whether the user is panning, the visible region, the layer the raster
// tiles go in, and its redraw. Main thread only.
class MapManagerView {
public:
    virtual ~MapManagerView() = default;

    virtual CGRect contextRect() const = 0;
    // Set while the user pans; the geo-grid then stays where it is.
    virtual bool manualMode() const = 0;
    // The visible part of the map in view points (it turns with the map).
    virtual Ref<CGPath> pathForVisibleRegionInOverlay() = 0;
    virtual CALayer* terrainLayer() = 0;
    // Redraws the map from the current position.
    virtual void mySetNeedsDisplay() = 0;
};
