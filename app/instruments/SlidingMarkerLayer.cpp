#include "app/instruments/SlidingMarkerLayer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/instruments/LayerText.h"

namespace {

std::string twoFigures(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02i", n);
    return text;
}

}  // namespace

Ref<SlidingMarkerLayer> SlidingMarkerLayer::layerWithMode(int mode, double width, double height)
{
    Ref<SlidingMarkerLayer> layer(new SlidingMarkerLayer);
    layer->setupMarker(mode, width, height);
    return layer;
}

SlidingMarkerLayer::Digits SlidingMarkerLayer::rollingDigits(float value, double height)
{
    const double v = value;
    const double hundreds = std::trunc(v / 100);
    char text[32];
    std::snprintf(text, sizeof text, "%03.f", hundreds);
    const int rest = static_cast<int>(std::fabs(v - hundreds * 100));
    const int tens = rest / 10 * 10;
    const int units = rest - tens;
    return {text,
            twoFigures(tens),
            twoFigures(rest >= 90 ? 0 : tens + 10),
            twoFigures(rest < 10 ? 90 : tens - 10),
            height / 2 - (height / 2) * units / 10 - 5.4};
}

void SlidingMarkerLayer::drawContent(CGContextRef context)
{
    const double H = bounds().size.height;
    const Digits d = rollingDigits(value(), H);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    LayerText::showText(context, d.hundreds, "Futura-Medium", 18, 14, H / 2 - 5.4);
    LayerText::showText(context, d.tens, "Futura-Medium", 16, 47, d.tensY);
    LayerText::showText(context, d.above, "Futura-Medium", 16, 47, d.tensY + H / 2);
    LayerText::showText(context, d.below, "Futura-Medium", 16, 47, d.tensY - H / 2);
}
