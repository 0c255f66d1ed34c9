#include "tools/map_artwork/OverlayArtwork.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextDrawing.h"
#include "tools/map_artwork/ArtworkBitmap.h"

#include <cstring>

namespace {

struct Stripes {
    const char* name;
    CGFloat red, green, blue;
};
// The colours of the areas' borders, so that a band reads as its border's.
constexpr Stripes kStripes[] = {
    {"reddashpattern.png", 1, 0, 0},
    {"purpledashpattern.png", 0.5, 0, 0.17},
    {"bluedashpattern.png", 0, 0.3, 0.9},
};

constexpr const char* kWarningFile = "warning_yellow@2x.png";
constexpr int kWarningSide = 64;

// The marks are 22 points across: "10.png" at 22 pixels, "10@2x.png" at 44.
constexpr const char* kMarks[] = {"10", "5", "2"};
constexpr int kMarkSide = 22;

// Diagonal stripes on a clear cell. A stripe is the line x + y = c, and c
// steps by the cell's side, so the cells join without a seam.
CGImageRef renderStripes(const Stripes& stripes)
{
    constexpr CGFloat side = OverlayArtwork::kPatternSide;
    CGContextRef c = newArtworkBitmap(OverlayArtwork::kPatternSide, OverlayArtwork::kPatternSide);
    if (!c)
        return nullptr;
    CGContextSetRGBStrokeColor(c, stripes.red, stripes.green, stripes.blue, 1);
    CGContextSetLineWidth(c, 4);
    for (CGFloat k = 0; k <= 2; ++k) {
        CGContextMoveToPoint(c, k * side + side, -side);
        CGContextAddLineToPoint(c, k * side - 2 * side, 2 * side);
    }
    CGContextStrokePath(c);
    return finishArtworkBitmap(c);
}

// A yellow triangle with a dark edge and a black exclamation mark, y up.
CGImageRef renderWarning()
{
    CGContextRef c = newArtworkBitmap(kWarningSide, kWarningSide);
    if (!c)
        return nullptr;
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextMoveToPoint(c, 32, 58);
    CGContextAddLineToPoint(c, 60, 8);
    CGContextAddLineToPoint(c, 4, 8);
    CGContextClosePath(c);
    CGContextSetRGBFillColor(c, 1, 0.84, 0, 1);
    CGContextSetRGBStrokeColor(c, 0.15, 0.15, 0.15, 1);
    CGContextSetLineWidth(c, 4);
    CGContextDrawPath(c, kCGPathFillStroke);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    CGContextMoveToPoint(c, 28.5, 44);
    CGContextAddLineToPoint(c, 35.5, 44);
    CGContextAddLineToPoint(c, 33.5, 24);
    CGContextAddLineToPoint(c, 30.5, 24);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextFillEllipseInRect(c, CGRectMake(28.5, 13, 7, 7));
    return finishArtworkBitmap(c);
}

// A disc in the track vector's orange with a white rim, its minutes in white.
CGImageRef renderMark(const char* minutes, int scale)
{
    const int side = kMarkSide * scale;
    CGContextRef c = newArtworkBitmap(side, side);
    if (!c)
        return nullptr;
    CGContextScaleCTM(c, scale, scale);
    CGContextSetRGBFillColor(c, 0.85, 0.4, 0, 1);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, 2);
    CGContextAddEllipseInRect(c, CGRectMake(1.5, 1.5, kMarkSide - 3, kMarkSide - 3));
    CGContextDrawPath(c, kCGPathFillStroke);
    CTFontRef font = CTFontCreateWithName("Helvetica-Bold", std::strlen(minutes) > 1 ? 10 : 12);
    if (font) {
        // The text lays out downwards, upright in y-down space: flip for it.
        CGContextTranslateCTM(c, 0, kMarkSide);
        CGContextScaleCTM(c, 1, -1);
        const CGSize box = textLineSize(minutes, font);
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        drawTextInRect(c, minutes, font,
                       CGRectMake(0, (kMarkSide - box.height) / 2, kMarkSide, box.height), kTextLineBreakClip,
                       kTextAlignmentCenter);
        CTFontRelease(font);
    }
    return finishArtworkBitmap(c);
}

} // namespace

std::vector<std::string> OverlayArtwork::fileNames()
{
    std::vector<std::string> names;
    for (const Stripes& stripes : kStripes)
        names.emplace_back(stripes.name);
    names.emplace_back(kWarningFile);
    for (const char* minutes : kMarks) {
        names.push_back(std::string(minutes) + ".png");
        names.push_back(std::string(minutes) + "@2x.png");
    }
    return names;
}

CGImageRef OverlayArtwork::render(const std::string& fileName)
{
    for (const Stripes& stripes : kStripes)
        if (fileName == stripes.name)
            return renderStripes(stripes);
    if (fileName == kWarningFile)
        return renderWarning();
    for (const char* minutes : kMarks) {
        if (fileName == std::string(minutes) + ".png")
            return renderMark(minutes, 1);
        if (fileName == std::string(minutes) + "@2x.png")
            return renderMark(minutes, 2);
    }
    return nullptr;
}
