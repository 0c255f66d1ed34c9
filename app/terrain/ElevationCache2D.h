#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIImage.h"

// The go-between of the 2D map's terrain image: it knows whether the 3D view
// is on screen, in which case the GL view is busy and the map gets no image.
// Main thread only.
class ElevationCache2D : public NSObject {
public:
    // Made on first use and kept for the process.
    static ElevationCache2D* sharedCache();

    bool is3DModeActive() const noexcept { return is3DModeActive_; }
    void setIs3DModeActive(bool active) noexcept { is3DModeActive_ = active; }

    // The terrain image of the 2D map, or none. The pictures come from the GL
    // view's 2D renderer, which this system does not have yet: none is
    // answered, as when terrain awareness is off.
    Ref<UIImage> getTerrainImage() const { return nullptr; }

private:
    bool is3DModeActive_ = false;
};
