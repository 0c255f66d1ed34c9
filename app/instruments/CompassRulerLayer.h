#pragma once

#include <string>
#include <vector>

#include "app/instruments/CompositableLayer.h"
#include "app/terrain/HeadingsRenderer.h"

// The heading ruler over the 3D view: 72 marks every 5 degrees with "N",
// "E", "S", "W" and the tens as labels, placed by the 3D renderer (or, without
// one, evenly spaced ticks around the heading). The marks follow the
// magnetic declination; one that is not a number counts as 0, flagged
// unknown.
class CompassRulerLayer : public CompositableLayer {
public:
    static constexpr int kNumEntries = 72;

    static Ref<CompassRulerLayer> layerWithHeight(double height, double width);

    void updateMarkersWithDeclination(double declination);
    double currentDeclination() const noexcept { return currentDeclination_; }
    bool isDeclinationKnown() const noexcept { return declinationKnown_; }
    void setCameraAngle(float angle);
    float pixelsPerDegree() const noexcept { return pixelsPerDegree_; }
    float value() const noexcept { return value_; }
    // Redisplays only on a change.
    void setValue(float value);
    HeadingsRenderer* xRenderer() const noexcept { return xRenderer_; }
    void setXRenderer(HeadingsRenderer* renderer) noexcept { xRenderer_ = renderer; }

    const std::vector<std::string>& markers() const noexcept { return markers_; }
    const std::vector<float>& markersValues() const noexcept { return markersValues_; }
    const std::vector<float>& markersSizes() const noexcept { return markersSizes_; }

    // A mark the renderer placed in view: its label (may be empty) and x.
    struct PlacedMark {
        std::string label;
        double x;
        double tickEnd;
    };
    // Empty when there is no renderer or it could place nothing.
    std::vector<PlacedMark> placedMarks() const;

    void drawContent(CGContextRef context) override;

protected:
    CompassRulerLayer() = default;

private:
    float value_ = 0;
    std::vector<std::string> markers_;
    std::vector<float> markersValues_, markersSizes_;
    double currentDeclination_ = 0;
    bool declinationKnown_ = true;
    float fontSize_ = 16;
    std::string fontName_ = "Helvetica";
    float cameraAngle_ = 70, pixelsPerDegree_ = 0;
    HeadingsRenderer* xRenderer_ = nullptr;  // the 3D view's, which outlives the ruler
};
