#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/CGContext.h"

// Text of the instrument layers, which draw in a y-up system: one line
// placed by its baseline's left end, and widths measured in the same face.
// A face the system lacks is drawn in the system face.
class LayerText {
public:
    // The line with its baseline starting at (x, y) of the y-up context, in
    // the context's fill colour.
    static void showText(CGContextRef c, std::string_view text, const char* fontName, double size, double x, double y);
    // The sum of the characters' widths, truncated to whole points after each one.
    static double widthForString(std::string_view text, const char* fontName, double size);
    // ASCII letters in upper case; other characters as they are.
    static std::string upperCase(std::string_view text);
    // A label centred as the kit's labels are: x = width / 2 − 0.65 × its
    // width, y = height / 2 − `drop`; nothing for an empty one.
    static void drawLabel(CGContextRef c, const std::string& label, const char* fontName, double size, CGSize box,
                          double drop);
};
