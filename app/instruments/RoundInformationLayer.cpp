#include "app/instruments/RoundInformationLayer.h"

#include "app/instruments/LayerText.h"
#include "platform/ui/UIFlatStyle.h"

Ref<RoundInformationLayer> RoundInformationLayer::layerWithHeight(double height, double width,
                                                                  const std::string& label)
{
    Ref<RoundInformationLayer> layer(new RoundInformationLayer);
    layer->setupComposite(height, width);
    layer->setDrawnBackgroundColor(UIColor::colorWithWhite(0.0, 0.65));
    layer->setFrameColor(nullptr);
    layer->setCornerRadius(15);
    layer->setAnchorPoint({0.5, 0.5});
    layer->setLabel(label);
    return layer;
}

void RoundInformationLayer::setLabel(const std::string& label)
{
    label_ = LayerText::upperCase(label);
    setNeedsDisplay();
}

// The box follows the corner radius, as the platform clips a rounded layer.
void RoundInformationLayer::drawBackground(CGContextRef context)
{
    if (!drawnBackgroundColor())
        return;
    drawnBackgroundColor()->setFillInContext(context);
    UIFlatStyle::addRoundedRect(context, bounds(), cornerRadius());
    CGContextFillPath(context);
}

void RoundInformationLayer::drawContent(CGContextRef context)
{
    LayerText::drawLabel(context, label_, "Helvetica-Bold", 24, bounds().size, 7.2);
}
