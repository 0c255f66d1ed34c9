/*
 * Draws the seven tab pictures as vector shapes and offers them as one table of name, size and
 * drawing function. The shapes are laid out with y running downwards, so a smaller y is higher up.
 * Each drawing function calls ink() first, because segment() sets only a line width, and those
 * that cut with the clear blend mode return to normal before they end.
 */
#include "tools/icons/TabIconArtwork.h"

#include <cmath>

namespace {

constexpr double kCentre = TabIconArtwork::kSize / 2;

void ink(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.36, 0.42, 0.5, 1);
    CGContextSetRGBStrokeColor(c, 0.36, 0.42, 0.5, 1);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
}

// The width stays set on the context afterwards, so an outline stroked after a segment has to set
// its own again.
void segment(CGContextRef c, double x0, double y0, double x1, double y1, double width)
{
    CGContextSetLineWidth(c, width);
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
    CGContextStrokePath(c);
}

// A sun with its rays behind a cloud of three puffs.
void weather(CGContextRef c)
{
    ink(c);
    const double sunX = 20.5, sunY = 9.5;
    // Eight rays, 45 degrees apart, start 6.5 units out; the disc's outline ends at 4.5 + 0.75 =
    // 5.25, which leaves a gap.
    for (int ray = 0; ray < 8; ++ray) {
        const double a = ray * M_PI / 4;
        segment(c, sunX + 6.5 * std::cos(a), sunY + 6.5 * std::sin(a), sunX + 9 * std::cos(a), sunY + 9 * std::sin(a),
                1.5);
    }
    CGContextSetLineWidth(c, 1.5);
    CGContextStrokeEllipseInRect(c, CGRectMake(sunX - 4.5, sunY - 4.5, 9, 9));
    // The cloud is cut out of the sun first, so the two read as one in front of the other.
    CGContextSetBlendMode(c, kCGBlendModeClear);
    for (CGRect puff : {CGRectMake(2, 13, 12, 12), CGRectMake(6, 10, 13, 13), CGRectMake(15, 15, 11, 11)})
        CGContextFillEllipseInRect(c, CGRectInset(puff, -1.5, -1.5));
    CGContextFillRect(c, CGRectMake(6, 17, 18, 10.5));
    // Without this the puffs below would erase instead of paint.
    CGContextSetBlendMode(c, kCGBlendModeNormal);
    for (CGRect puff : {CGRectMake(2, 13, 12, 12), CGRectMake(6, 10, 13, 13), CGRectMake(15, 15, 11, 11)})
        CGContextFillEllipseInRect(c, puff);
    CGContextFillRect(c, CGRectMake(8, 19, 14, 6));
}

// An antenna mast sending waves to both sides.
void inputs(CGContextRef c)
{
    ink(c);
    segment(c, kCentre, 12, kCentre - 6, 27, 2);
    segment(c, kCentre, 12, kCentre + 6, 27, 2);
    segment(c, kCentre - 3.5, 21, kCentre + 3.5, 21, 1.5);
    CGContextFillEllipseInRect(c, CGRectMake(kCentre - 2.5, 9.5, 5, 5));
    CGContextSetLineWidth(c, 1.5);
    // The first arc spans 135 to 225 degrees, on the left, the second -45 to 45, on the right.
    // Stroking after each empties the path, so no line joins them.
    for (double r : {6.0, 10.0}) {
        CGContextAddArc(c, kCentre, 12, r, M_PI * 0.75, M_PI * 1.25, 0);
        CGContextStrokePath(c);
        CGContextAddArc(c, kCentre, 12, r, -M_PI * 0.25, M_PI * 0.25, 0);
        CGContextStrokePath(c);
    }
}

// A map pin with its hole.
void waypoint(CGContextRef c)
{
    ink(c);
    CGContextMoveToPoint(c, kCentre, 28);
    // Sweeps 252 degrees, from 144 over the top round to 36. A straight line joins the tip to the
    // arc's start, and closing the path adds the other flank.
    CGContextAddArc(c, kCentre, 11, 8.5, M_PI * 0.8, M_PI * 0.2, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextSetBlendMode(c, kCGBlendModeClear);
    CGContextFillEllipseInRect(c, CGRectMake(kCentre - 3.5, 7.5, 7, 7));
    CGContextSetBlendMode(c, kCGBlendModeNormal);
}

// A clock face at ten past ten.
void time(CGContextRef c)
{
    ink(c);
    CGContextSetLineWidth(c, 2);
    CGContextStrokeEllipseInRect(c, CGRectMake(3, 3, 24, 24));
    for (int hour = 0; hour < 12; hour += 3) {
        // Sine for x and minus cosine for y put hour 0 at the top; hour 3 gives a mark from (24,
        // 15) to (26, 15), ending at the ring's inner edge.
        const double a = hour * M_PI / 6;
        segment(c, kCentre + 9 * std::sin(a), kCentre - 9 * std::cos(a), kCentre + 11 * std::sin(a),
                kCentre - 11 * std::cos(a), 1.5);
    }
    segment(c, kCentre, kCentre, kCentre - 5.2, kCentre - 3, 2);
    segment(c, kCentre, kCentre, kCentre + 6.5, kCentre - 5.5, 1.5);
}

// A pocket calculator: its display and a grid of keys.
void calculator(CGContextRef c)
{
    ink(c);
    CGContextSetLineWidth(c, 1.5);
    CGContextStrokeRect(c, CGRectMake(6, 3, 18, 24));
    CGContextFillRect(c, CGRectMake(9, 6, 12, 5));
    // Columns start at 9, 13.5 and 18, so the last key ends at 21, flush with the display.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            CGContextFillRect(c, CGRectMake(9 + column * 4.5, 13.5 + row * 4.5, 3, 3));
}

// A radar scope: two range rings, the sweep from the centre and two echoes.
void radar(CGContextRef c)
{
    ink(c);
    CGContextSetLineWidth(c, 2);
    CGContextStrokeEllipseInRect(c, CGRectMake(3, 3, 24, 24));
    CGContextSetLineWidth(c, 1.2);
    CGContextStrokeEllipseInRect(c, CGRectMake(9, 9, 12, 12));
    // Starting at the centre turns the arc into a pie slice, from straight up 54 degrees towards
    // the right.
    CGContextMoveToPoint(c, kCentre, kCentre);
    CGContextAddArc(c, kCentre, kCentre, 11, -M_PI * 0.5, -M_PI * 0.2, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextFillEllipseInRect(c, CGRectMake(7, 17, 3.5, 3.5));
    CGContextFillEllipseInRect(c, CGRectMake(17.5, 20, 3, 3));
}

// A magnifying glass.
void search(CGContextRef c)
{
    ink(c);
    CGContextSetLineWidth(c, 2.5);
    CGContextStrokeEllipseInRect(c, CGRectMake(4, 4, 15, 15));
    segment(c, 17, 17, 26, 26, 4);
}

}  // namespace

const std::vector<GaugeArtwork::Picture>& TabIconArtwork::pictures()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<GaugeArtwork::Picture> all = {
        {"weather", {kSize, kSize}, weather},      {"inputs", {kSize, kSize}, inputs},
        {"waypoint_r", {kSize, kSize}, waypoint},  {"time", {kSize, kSize}, time},
        {"calculator", {kSize, kSize}, calculator}, {"radar", {kSize, kSize}, radar},
        {"Search", {kSize, kSize}, search},
    };
    return all;
}
