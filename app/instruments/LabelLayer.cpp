#include "app/instruments/LabelLayer.h"

#include "app/instruments/LayerText.h"

Ref<LabelLayer> LabelLayer::layerWithHeight(double height, double width, const std::string& label)
{
    Ref<LabelLayer> layer(new LabelLayer);
    layer->setupComposite(height, width);
    layer->setDrawnBackgroundColor(UIColor::colorWithWhite(0.0, 0.65));
    layer->setFrameColor(UIColor::colorWithWhite(1.0, 0.25));
    layer->setLabel(label);
    return layer;
}

void LabelLayer::setLabel(const std::string& label)
{
    label_ = LayerText::upperCase(label);
    setNeedsDisplay();
}

void LabelLayer::drawContent(CGContextRef context)
{
    LayerText::drawLabel(context, label_, "Helvetica", 12, bounds().size, 3.6);
}
