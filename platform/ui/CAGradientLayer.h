#pragma once

#include <vector>

#include "platform/ui/CALayer.h"

// A layer painted with an axial gradient through its colours, between two
// points in unit coordinates of the bounds (top centre to bottom centre by
// default). Without locations the colours are spread evenly.
class CAGradientLayer : public CALayer {
public:
    static Ref<CAGradientLayer> layer();

    const std::vector<Ref<UIColor>>& colors() const noexcept { return colors_; }
    void setColors(std::vector<Ref<UIColor>> colors);
    // One stop per colour, 0–1, rising; ignored when the counts differ.
    const std::vector<double>& locations() const noexcept { return locations_; }
    void setLocations(std::vector<double> locations);
    CGPoint startPoint() const noexcept { return startPoint_; }
    void setStartPoint(CGPoint point) noexcept { startPoint_ = point; }
    CGPoint endPoint() const noexcept { return endPoint_; }
    void setEndPoint(CGPoint point) noexcept { endPoint_ = point; }

    void drawInContext(CGContextRef context) override;

    // The colour at `t` (0–1) along the gradient, as the drawing shows it.
    void colorAt(double t, CGFloat rgba[4]) const;

private:
    CAGradientLayer() = default;

    std::vector<Ref<UIColor>> colors_;
    std::vector<double> locations_;
    CGPoint startPoint_{0.5, 0};
    CGPoint endPoint_{0.5, 1};
};
