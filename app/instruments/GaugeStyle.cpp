#include "app/instruments/GaugeStyle.h"

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSData.h"
#include "platform/graphics/CGFont.h"
#include "platform/graphics/FontResources.h"
#include "platform/ui/UIScreen.h"

namespace {

// The process's one reference, never given back.
CTFontRef loadGaugeFont()
{
    const std::string path = pathForFontResource("Diavlo_MEDIUM_II_37", "otf");
    Ref<NSData> bytes = path.empty() ? nullptr : NSData::dataWithContentsOfFile(path, nullptr);
    CGFontRef file = nullptr;
    if (bytes) {
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes->bytes(), bytes->length(), nullptr);
        file = CGFontCreateWithDataProvider(provider);
        CGDataProviderRelease(provider);
    }
    CTFontRef font = CTFontCreateWithGraphicsFont(file, 0);
    CGFontRelease(file);
    if (!font)
        Diagnostics::report(Diagnostics::Level::warning, "app.instruments",
                            "the gauge typeface Diavlo_MEDIUM_II_37.otf was not found; gauges use the default face");
    return font;
}

} // namespace

Ref<UIColor> GaugeStyle::captionColor() { return UIColor::colorWithRed(0.41, 0.69, 1.0, 1); }
Ref<UIColor> GaugeStyle::valueColor() { return UIColor::colorWithRed(1, 1, 1, 1); }
Ref<UIColor> GaugeStyle::fillColor() { return UIColor::colorWithRed(0.3, 0.5, 1.0, 1); }
Ref<UIColor> GaugeStyle::panelBackgroundColor() { return UIColor::colorWithRed(0.0823, 0.0823, 0.0823, 1); }

CTFont* GaugeStyle::gaugeFont()
{
    static CTFont* const font = loadGaugeFont();
    return font;
}

Ref<CATextLayer> GaugeStyle::gaugeTextLayer(const std::string& text, double width, double height, double fontSize,
                                            Ref<UIColor> color, CATextLayerAlignmentMode alignment)
{
    Ref<CATextLayer> layer = CATextLayer::layer();
    layer->setContentsScale(UIScreen::mainScreen()->scale());
    layer->setFrame(CGRectMake(0, 0, width, height));
    layer->setString(text);
    layer->setFont(Ref<CTFont>(gaugeFont()));
    layer->setFontSize(fontSize);
    layer->setAlignmentMode(alignment);
    layer->setForegroundColor(std::move(color));
    return layer;
}
