// GeoGridManagerCocoa: the geo-grid renderer as the map shows it. Its cells
// and labels own layers that it adds to one parent layer, the map view's
// overlay layer, so that they move, scale and rotate with it; its cells are
// 512 × the screen scale points.
#pragma once

#include "pelindor/maprender/GeoGridManager.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"

class GeoGridManagerCocoa : public GeoGridManager {
public:
    // The parent layer may be null (nothing is shown); the sources as for
    // the base renderer.
    GeoGridManagerCocoa(Ref<CALayer> parentLayer, double screenScale, GeoGridSources* sources = nullptr,
                        AirspacesManagerGeoGrid* drawer = nullptr);

    // A GeoGridCellCocoa whose layer joins the parent layer.
    GeoGridCell* createCell(BaseString* key) override;
    // A GeoGridLabelCocoa at the raster's position, its layer in the parent.
    GeoGridLabel* createLabel(ToponymImage* raster) override;

    CALayer* parentLayer() const { return parentLayer_.get(); }

private:
    Ref<CALayer> parentLayer_;
};
