#include "tools/icons/MapControlIconArtwork.h"

#include <string>

#include "platform/graphics/CTFont.h"
#include "platform/graphics/TextDrawing.h"

namespace {

constexpr double S = MapControlIconArtwork::kSize, C = S / 2;

// The white plate with a grey rim every face stands on.
void plate(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.95);
    CGContextFillEllipseInRect(c, CGRectMake(1.5, 1.5, S - 3, S - 3));
    CGContextSetRGBStrokeColor(c, 0.35, 0.38, 0.42, 1);
    CGContextSetLineWidth(c, 1.5);
    CGContextStrokeEllipseInRect(c, CGRectMake(1.5, 1.5, S - 3, S - 3));
}

void ink(CGContextRef c, double red, double green, double blue, double width)
{
    CGContextSetRGBFillColor(c, red, green, blue, 1);
    CGContextSetRGBStrokeColor(c, red, green, blue, 1);
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
}

void triangle(CGContextRef c, CGPoint a, CGPoint b, CGPoint d)
{
    CGContextMoveToPoint(c, a.x, a.y);
    CGContextAddLineToPoint(c, b.x, b.y);
    CGContextAddLineToPoint(c, d.x, d.y);
    CGContextClosePath(c);
    CGContextFillPath(c);
}

// North at the top: a red needle with the letter N under it.
void northUp(CGContextRef c)
{
    plate(c);
    ink(c, 0.85, 0.12, 0.1, 1);
    triangle(c, {C, 6}, {C - 6, 22}, {C + 6, 22});
    ink(c, 0.2, 0.22, 0.26, 1);
    CTFontRef font = CTFontCreateWithName("Helvetica-Bold", 11);
    if (!font)
        return;
    const CGSize box = textLineSize("N", font);
    drawTextInRect(c, "N", font, CGRectMake(C - box.width / 2 - 2, 22, box.width + 4, box.height), kTextLineBreakClip,
                   kTextAlignmentCenter);
    CTFontRelease(font);
}

// The track at the top: an arrow ahead of a short line, in the track's magenta.
void trackUp(CGContextRef c)
{
    plate(c);
    ink(c, 0.8, 0.1, 0.7, 3);
    CGContextMoveToPoint(c, C, 33);
    CGContextAddLineToPoint(c, C, 16);
    CGContextStrokePath(c);
    triangle(c, {C, 6}, {C - 7, 18}, {C + 7, 18});
}

// The map moved by hand: four arrows out from the middle.
void panned(CGContextRef c)
{
    plate(c);
    ink(c, 0.1, 0.35, 0.8, 2.5);
    CGContextMoveToPoint(c, C, 10);
    CGContextAddLineToPoint(c, C, S - 10);
    CGContextMoveToPoint(c, 10, C);
    CGContextAddLineToPoint(c, S - 10, C);
    CGContextStrokePath(c);
    triangle(c, {C, 5}, {C - 5, 11}, {C + 5, 11});
    triangle(c, {C, S - 5}, {C - 5, S - 11}, {C + 5, S - 11});
    triangle(c, {5, C}, {11, C - 5}, {11, C + 5});
    triangle(c, {S - 5, C}, {S - 11, C - 5}, {S - 11, C + 5});
}

}  // namespace

const std::vector<GaugeArtwork::Picture>& MapControlIconArtwork::pictures()
{
    static const std::vector<GaugeArtwork::Picture> all = {
        {"nord-up", {S, S}, northUp},
        {"track-up", {S, S}, trackUp},
        {"panned", {S, S}, panned},
    };
    return all;
}
