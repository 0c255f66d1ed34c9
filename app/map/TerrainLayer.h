#pragma once

#include "app/instruments/CompositableLayer.h"
#include "app/map/ElevationGraph.h"
#include "platform/foundation/NSTimer.h"

class ElevationManager;
class SensorsManager;

// The 3D view's profile box: the terrain ahead of the aircraft (from its
// graph) as a white outline over a fading fill, the aircraft's side view on
// a dashed line at its altitude, the highest terrain and the distance shown.
// Samples at creation and every kRefreshInterval while it lives. Main thread
// only.
class TerrainLayer : public CompositableLayer {
public:
    static constexpr double kRefreshInterval = 5;

    // The manager is the shared one when null. The 3D view makes it 200 × 200.
    static Ref<TerrainLayer> TerrainLayerWithHeight(double height, double width, SensorsManager& sensors,
                                                    ElevationManager* manager = nullptr);
    ~TerrainLayer() override;

    // The graph sampled again, and the box drawn again.
    void refresh(NSObject*);
    void drawContent(CGContextRef context) override;
    void drawGradient(CGContextRef context);
    void drawPlaneAndScale(CGContextRef context);

    ElevationGraph* graph() const noexcept { return graph_.get(); }

private:
    TerrainLayer(SensorsManager& sensors, ElevationManager* manager);
    void setup();

    Ref<ElevationGraph> graph_;
    Ref<NSTimer> refreshTimer_;
};
