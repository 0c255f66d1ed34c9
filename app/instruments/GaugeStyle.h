#pragma once

#include <string>

#include "platform/foundation/Ref.h"
#include "platform/graphics/CTFont.h"
#include "platform/ui/CATextLayer.h"
#include "platform/ui/UIColor.h"

// What the engine gauges share of their look: the colours of captions, value
// texts, fills and panels, and the gauge typeface (the font resource
// "Diavlo_MEDIUM_II_37.otf") in the text layers they make.
class GaugeStyle {
public:
    static Ref<UIColor> captionColor();
    static Ref<UIColor> valueColor();
    static Ref<UIColor> fillColor();
    static Ref<UIColor> panelBackgroundColor();

    // The typeface, loaded once from the resource's bytes and shared; its
    // size is 0 (the text layers' font size applies). Nil when the resource
    // cannot be found or read, reported once.
    static CTFont* gaugeFont();

    // A text layer at the main screen's scale, frame (0, 0, width, height),
    // in the gauge typeface.
    static Ref<CATextLayer> gaugeTextLayer(const std::string& text, double width, double height, double fontSize,
                                           Ref<UIColor> color, CATextLayerAlignmentMode alignment);

    // What a value without data shows.
    static constexpr const char* kNoValueText = "-";
};
