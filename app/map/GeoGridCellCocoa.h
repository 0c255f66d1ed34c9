// GeoGridCellCocoa: a grid cell shown as a layer: the layer's frame follows
// the cell's pixel rectangle and its contents are the cell's image, set on
// the main thread after each render. Its waypoints carry a true runway
// direction for the aerodrome symbols.
//
// The layer exists from construction until the cell is cancelled or
// destroyed. Cancel (main thread) clears it under the cell lock, and a
// publish (worker) takes its reference under the same lock, so a publish
// after cancel does nothing and never sees a layer being let go.
#pragma once

#include "app/aerodata/MagneticDeclination.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"

class GeoGridCellCocoa : public GeoGridCell {
public:
    GeoGridCellCocoa(BaseString* key, GeoGridManager* grid);
    ~GeoGridCellCocoa() override;
    const char* className() const override;

    void cancel() override;
    void setPixelRect(double x, double y, double width, double height) override;
    void collectItems(BaseOperation* operation) override;
    void publish() override;

    // The cell's layer (main thread); null once cancelled.
    CALayer* layer() const { return layer_.get(); }

    // The true direction of a main runway of orientation `orientation`
    // (magnetic, degrees) at a place of declination `declination` (truncated
    // to whole degrees; not a number counts as 0), between 10 and 190.
    static float runwayAngle(int orientation, double declination);

private:
    void removeLayer();

    Ref<CALayer> layer_;
    Ref<MagneticDeclination> declination_;
};
