#pragma once

#include <string>

#include "app/instruments/CompositableLayer.h"

// The message bubble of the round instruments: a rounded translucent box
// with its label in upper case, white Helvetica-Bold 24.
class RoundInformationLayer : public CompositableLayer {
public:
    // Background white 0 at alpha 0.65, no frame, corner radius 15, anchored at its centre.
    static Ref<RoundInformationLayer> layerWithHeight(double height, double width, const std::string& label);

    const std::string& theLabel() const noexcept { return label_; }
    void setLabel(const std::string& label);
    void drawBackground(CGContextRef context) override;
    void drawContent(CGContextRef context) override;

protected:
    RoundInformationLayer() = default;

private:
    std::string label_;
};
