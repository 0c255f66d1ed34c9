#pragma once

#include <string_view>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIStringDrawing.h"

struct UIFlatColor {
    double r, g, b, a = 1;
};

// The plain flat look of the standard controls: their colours and the few
// drawing steps they share, into the current graphics context.
class UIFlatStyle {
public:
    using Color = UIFlatColor;
    static constexpr Color tint{0, 0.48, 1};
    static constexpr Color barFill{0.97, 0.97, 0.97};
    static constexpr Color blackBarFill{0.1, 0.1, 0.1};
    static constexpr Color hairline{0.78, 0.78, 0.8};
    static constexpr Color ink{0, 0, 0};
    static constexpr Color dimText{0.56, 0.56, 0.58};
    static constexpr Color on{0.3, 0.85, 0.39};
    static constexpr Color selection{0.85, 0.85, 0.85};

    // A rectangle path with its corners rounded (the radius is cut to half the shorter side).
    static void addRoundedRect(CGContextRef context, CGRect rect, double radius);
    static void fill(CGRect rect, Color color, double radius = 0);
    static void stroke(CGRect rect, Color color, double width, double radius = 0);
    // One line of text centred vertically in the rectangle.
    static void text(std::string_view text, CGRect rect, UIFont* font, Color color, NSTextAlignment alignment);
    // A bar's background in its style, with a hairline along the side that
    // faces the content (the bottom of a bar at the top, and the other way).
    static void bar(CGRect rect, UIBarStyle style, UIBarEdge edge);
    // A "›" chevron centred in the rectangle.
    static void chevron(CGRect rect, Color color, bool pointsLeft = false);
};
