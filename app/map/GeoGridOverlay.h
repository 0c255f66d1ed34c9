// GeoGridOverlay: the layer-backed geo-grid as the map manager drives it.
// Its cells and labels go into one parent layer, the map view's overlay
// layer; the airspaces it shows follow the aircraft's altitude.
//
// Main thread only. It owns the grid and clears it before letting go (the
// cells retain their grid).
#pragma once

#include "app/map/MapOverlayGrid.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/CALayer.h"

class AirspacesManagerGeoGrid;
class GeoGridManagerCocoa;
class GeoGridSources;

class GeoGridOverlay : public MapOverlayGrid {
public:
    // Null sources take the map's own (GeoGridPlatformSources), a null
    // drawer the application's.
    GeoGridOverlay(Ref<CALayer> parentLayer, double screenScale, GeoGridSources* sources = nullptr,
                   AirspacesManagerGeoGrid* drawer = nullptr);
    ~GeoGridOverlay() override;
    GeoGridOverlay(const GeoGridOverlay&) = delete;
    GeoGridOverlay& operator=(const GeoGridOverlay&) = delete;

    GeoGridManagerCocoa* grid() const noexcept { return grid_; }

    void resetLastPosition() override;
    void clearAll() override;
    void reloadCells(bool dropImages) override;
    void setCurrentAltitude(double feet) override;
    void updateVisibleArea(double longitude, double latitude, double scale, double centerX, double centerY,
                           bool onlyIfMoved) override;
    void setLabelsRotation(double degrees) override;
    std::optional<std::vector<Airspace>> airspacesAtPoint(double latitude, double longitude) override;

private:
    GeoGridManagerCocoa* grid_;
};
