#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CTFont.h"

#include <string>
#include <string_view>
#include <vector>

// Text laid out as the platform's string drawing does: lines advance towards
// +y of user space with glyphs upright in y-down space, so a y-up context
// shows them mirrored unless the caller flips it. Invalid UTF-8 shows as the
// replacement character. Numbers as the platform's.
enum TextLineBreakMode {
    kTextLineBreakWordWrap = 0,
    kTextLineBreakCharacterWrap = 1,
    kTextLineBreakClip = 2,
    kTextLineBreakHeadTruncation = 3,
    kTextLineBreakTailTruncation = 4,
    kTextLineBreakMiddleTruncation = 5,
};
enum TextAlignment { kTextAlignmentLeft = 0, kTextAlignmentCenter = 1, kTextAlignmentRight = 2 };

// The text's lines, split at "\n" (an empty text is one empty line).
std::vector<std::string> splitLines(const std::string& text);

// The size of one line (no "\n" is broken): its advance and the font's line
// height, both rounded up to whole points.
CGSize textLineSize(std::string_view line, CTFontRef font);

// The line as a truncating mode shows it in the width: when it passes the
// width, whole characters give way to "…" at the head, the middle or the
// tail; other modes, and lines that fit, are answered unchanged.
std::string truncatedLine(std::string_view line, CTFontRef font, CGFloat width, TextLineBreakMode lineBreakMode);

// Draws the text into the rectangle, clipped to it, with the context's fill
// and stroke paints, line width and text drawing mode. Lines break at "\n"
// and, in the wrapping modes, between words that pass the width. Answers the
// size taken.
CGSize drawTextInRect(CGContextRef c, std::string_view text, CTFontRef font, CGRect rect,
                      TextLineBreakMode lineBreakMode, TextAlignment alignment);
