#pragma once

#include <string_view>

#include "platform/graphics/CGGeometry.h"

class UIFont;

enum NSTextAlignment : int {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
};

enum NSLineBreakMode : int {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

// Text drawn and measured as UIKit's string additions do, into the current
// graphics context with its fill colour, top-left origin.
class UIStringDrawing {
public:
    // One line: its advance and the font's line height.
    static CGSize sizeWithFont(std::string_view text, UIFont* font);
    // Draws into the rectangle, clipped to it; answers the size taken (zero without a context or font).
    static CGSize drawInRect(std::string_view text, CGRect rect, UIFont* font, NSLineBreakMode lineBreakMode,
                             NSTextAlignment alignment);
    // One line at the point.
    static CGSize drawAtPoint(std::string_view text, CGPoint point, UIFont* font);
};
