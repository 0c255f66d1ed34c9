#pragma once

#include <string>

#include "app/instruments/CompositableLayer.h"

// A caption box of the kit: its label in upper case, white Helvetica 12.
class LabelLayer : public CompositableLayer {
public:
    // Background white 0 at alpha 0.65, frame white 1 at alpha 0.25.
    static Ref<LabelLayer> layerWithHeight(double height, double width, const std::string& label);

    const std::string& theLabel() const noexcept { return label_; }
    void setLabel(const std::string& label);
    void drawContent(CGContextRef context) override;

protected:
    LabelLayer() = default;

private:
    std::string label_;
};
