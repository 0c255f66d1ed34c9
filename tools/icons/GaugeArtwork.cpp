#include "tools/icons/GaugeArtwork.h"

#include <cmath>
#include <string>

#include "pelindor/instruments/GaugeScales.h"
#include "platform/graphics/CTFont.h"
#include "platform/graphics/TextDrawing.h"

namespace {

// The dial's face within its square: the corner bars of the panel stay clear of it.
constexpr double kManFFRadius = 150;

double radians(double degrees) { return degrees * M_PI / 180; }

// A point `r` from the centre at `degrees` clockwise from the top (y down).
CGPoint clockwise(CGPoint centre, double degrees, double r)
{
    return {centre.x + r * std::sin(radians(degrees)), centre.y - r * std::cos(radians(degrees))};
}

void stroke(CGContextRef c, CGPoint a, CGPoint b, double width)
{
    CGContextSetLineWidth(c, width);
    CGContextMoveToPoint(c, a.x, a.y);
    CGContextAddLineToPoint(c, b.x, b.y);
    CGContextStrokePath(c);
}

void grey(CGContextRef c, double level, double alpha = 1)
{
    CGContextSetRGBFillColor(c, level, level, level, alpha);
    CGContextSetRGBStrokeColor(c, level, level, level, alpha);
}

void caption(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.41, 0.69, 1.0, 1);
    CGContextSetRGBStrokeColor(c, 0.41, 0.69, 1.0, 1);
}

// Text centred on a point, upright in the y-down space.
void label(CGContextRef c, const std::string& text, double size, CGPoint centre)
{
    CTFontRef font = CTFontCreateWithName("Helvetica-Bold", size);
    if (!font)
        return;
    const CGSize box = textLineSize(text, font);
    drawTextInRect(c, text, font, CGRectMake(centre.x - box.width / 2 - 2, centre.y - box.height / 2, box.width + 4, box.height),
                   kTextLineBreakClip, kTextAlignmentCenter);
    CTFontRelease(font);
}

// A round light: a dark rim and a lit glass with a highlight.
void light(CGContextRef c, double red, double green, double blue)
{
    const double side = 64;
    grey(c, 0.25);
    CGContextFillEllipseInRect(c, CGRectMake(2, 2, side - 4, side - 4));
    CGContextSetRGBFillColor(c, red, green, blue, 1);
    CGContextFillEllipseInRect(c, CGRectMake(6, 6, side - 12, side - 12));
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.25);
    CGContextFillEllipseInRect(c, CGRectMake(14, 10, side - 28, 16));
}

// The frame of a corner bar, 114 × 180: the bar's room (x 18–110, 18 points
// above the bottom, 146 high) outlined, its outer corner a quarter arc, and a
// tick at each quarter of the range on the side away from the light.
void cornerFrame(CGContextRef c, bool left, bool top)
{
    const CGRect room = CGRectMake(18, 180 - 18 - 146, 92, 146);
    const double radius = 40;
    grey(c, 0.55);
    CGContextSetLineWidth(c, 3);
    const double x0 = room.origin.x - 3, x1 = CGRectGetMaxX(room) + 3;
    const double y0 = room.origin.y - 3, y1 = CGRectGetMaxY(room) + 3;
    // Clockwise from the top-left corner; the outer corner is rounded.
    const bool round[4] = {left && top, !left && top, !left && !top, left && !top};
    const CGPoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const CGPoint after[4] = {{x0 + radius, y0}, {x1, y0 + radius}, {x1 - radius, y1}, {x0, y1 - radius}};
    const CGPoint before[4] = {{x0, y0 + radius}, {x1 - radius, y0}, {x1, y1 - radius}, {x0 + radius, y1}};
    CGContextBeginPath(c);
    for (int i = 0; i < 4; ++i) {
        const CGPoint start = round[i] ? before[i] : corners[i];
        if (i == 0)
            CGContextMoveToPoint(c, start.x, start.y);
        else
            CGContextAddLineToPoint(c, start.x, start.y);
        if (round[i])
            CGContextAddCurveToPoint(c, corners[i].x, corners[i].y, corners[i].x, corners[i].y, after[i].x, after[i].y);
    }
    CGContextClosePath(c);
    CGContextStrokePath(c);
    const double tickX = left ? room.origin.x : CGRectGetMaxX(room);
    const double inwards = left ? 1 : -1;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        const double y = CGRectGetMaxY(room) - room.size.height * quarter / 4;
        stroke(c, {tickX, y}, {tickX + inwards * (quarter % 2 ? 8 : 14), y}, 2);
    }
}

// A tank bar's frame, the full bar (185 × 32) and a border of 3, with ticks
// at each quarter of a tank; `leftwards` when the bar grows to the left.
void tankFrame(CGContextRef c, bool leftwards)
{
    const CGRect bar = CGRectMake(3, 3, 185, 32);
    grey(c, 0.55);
    CGContextSetLineWidth(c, 2);
    CGContextStrokeRect(c, CGRectInset(bar, -1.5, -1.5));
    for (int quarter = 1; quarter < 4; ++quarter) {
        const double x = leftwards ? CGRectGetMaxX(bar) - bar.size.width * quarter / 4 : bar.origin.x + bar.size.width * quarter / 4;
        stroke(c, {x, bar.origin.y}, {x, bar.origin.y + (quarter == 2 ? 12 : 7)}, 2);
        stroke(c, {x, CGRectGetMaxY(bar)}, {x, CGRectGetMaxY(bar) - (quarter == 2 ? 12 : 7)}, 2);
    }
}

// The tachometer: ticks every 250 rpm where the sector's edge stands for that
// speed, figures every 500 (in hundreds), an orange arc under the normal
// range and a red one over it. Open in the middle: the sector shows through.
void rpmFace(CGContextRef c)
{
    const double side = GaugeArtwork::kRPMFace;
    const CGPoint centre{side / 2, side / 2};
    const double sector = 0.4 * side;
    // The sector's edge for a speed, as a clockwise angle from the top.
    auto edge = [](double rpm) { return (90 - GaugeScales::kRPMStartDegrees) + GaugeScales::rpmSweep(rpm); };
    grey(c, 0.6);
    CGContextSetLineWidth(c, 2);
    CGContextAddArc(c, centre.x, centre.y, sector + 2, radians(edge(GaugeScales::kRPMMin) - 90),
                    radians(edge(GaugeScales::kRPMMax) - 90), 0);
    CGContextStrokePath(c);
    auto band = [&](double from, double to, double red, double green) {
        CGContextSetRGBStrokeColor(c, red, green, 0, 1);
        CGContextSetLineWidth(c, 5);
        CGContextAddArc(c, centre.x, centre.y, sector + 7, radians(edge(from) - 90), radians(edge(to) - 90), 0);
        CGContextStrokePath(c);
    };
    band(GaugeScales::kRPMMin, GaugeScales::kRPMNormalMin, 1, 0.5);
    band(GaugeScales::kRPMNormalMax, GaugeScales::kRPMMax, 1, 0);
    grey(c, 1);
    for (int rpm = 0; rpm <= GaugeScales::kRPMMax; rpm += 250) {
        const bool major = rpm % 500 == 0;
        stroke(c, clockwise(centre, edge(rpm), sector - (major ? 12 : 6)), clockwise(centre, edge(rpm), sector + 2),
               major ? 3 : 1.5);
        if (major)
            label(c, std::to_string(rpm / 100), 14, clockwise(centre, edge(rpm), sector + 21));
    }
}

// The manifold and fuel-flow dial: the manifold scale over the top (its needle
// points up), the fuel-flow scale under the bottom (its needle points down),
// a tick every 2.5 units of the shared range where the needle stands for it.
void manFFFace(CGContextRef c)
{
    const double side = GaugeArtwork::kManFFFace;
    const CGPoint centre{side / 2, side / 2};
    const CGRect rim = CGRectMake(centre.x - kManFFRadius, centre.y - kManFFRadius, 2 * kManFFRadius, 2 * kManFFRadius);
    const double r = kManFFRadius - 2;
    grey(c, 0.12);
    CGContextFillEllipseInRect(c, rim);
    grey(c, 0.45);
    CGContextSetLineWidth(c, 3);
    CGContextStrokeEllipseInRect(c, rim);
    const double span = GaugeScales::kManFFMax - GaugeScales::kManFFMin;
    for (int step = 0; step <= 12; ++step) {
        const double fraction = step / 12.0;
        const double value = GaugeScales::kManFFMin + span * fraction;
        const bool major = step % 2 == 0;
        const bool normal = value >= GaugeScales::kManFFNormalMin && value <= GaugeScales::kManFFNormalMax;
        if (normal)
            grey(c, 1);
        else
            CGContextSetRGBStrokeColor(c, 1, 0.5, 0, 1);
        const double manifold = GaugeScales::manifoldAngle(fraction);
        stroke(c, clockwise(centre, manifold, r - (major ? 22 : 12)), clockwise(centre, manifold, r - 4), major ? 3 : 1.5);
        if (normal)
            caption(c);
        const double fuelFlow = 180 + GaugeScales::fuelFlowAngle(fraction);
        stroke(c, clockwise(centre, fuelFlow, r - (major ? 22 : 12)), clockwise(centre, fuelFlow, r - 4), major ? 3 : 1.5);
    }
    grey(c, 0.3);
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - 10, centre.y - 10, 20, 20));
}

// A needle on the dial's canvas, pointing up (or down) from the centre.
void needle(CGContextRef c, bool up, bool manifold)
{
    const double side = GaugeArtwork::kManFFFace;
    const CGPoint centre{side / 2, side / 2};
    const double length = kManFFRadius - 22, direction = up ? -1 : 1;
    if (manifold)
        grey(c, 1);
    else
        caption(c);
    CGContextMoveToPoint(c, centre.x - 4, centre.y);
    CGContextAddLineToPoint(c, centre.x, centre.y + direction * length);
    CGContextAddLineToPoint(c, centre.x + 4, centre.y);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextFillEllipseInRect(c, CGRectMake(centre.x - 7, centre.y - 7, 14, 14));
}

// Logos: 48-point pictograms in the caption colour.
void oilCan(CGContextRef c)
{
    caption(c);
    CGContextFillRect(c, CGRectMake(8, 22, 26, 16));
    CGContextMoveToPoint(c, 34, 26);
    CGContextAddLineToPoint(c, 46, 18);
    CGContextAddLineToPoint(c, 46, 22);
    CGContextAddLineToPoint(c, 34, 33);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextFillRect(c, CGRectMake(16, 16, 10, 6));
    CGContextFillEllipseInRect(c, CGRectMake(43, 28, 4, 6));
}

void thermometer(CGContextRef c)
{
    caption(c);
    CGContextFillRect(c, CGRectMake(21, 6, 6, 28));
    CGContextFillEllipseInRect(c, CGRectMake(16, 30, 16, 16));
    for (int i = 0; i < 4; ++i)
        stroke(c, {29, 10.0 + 6 * i}, {35, 10.0 + 6 * i}, 2);
}

void fuelPump(CGContextRef c)
{
    caption(c);
    CGContextFillRect(c, CGRectMake(8, 8, 20, 34));
    grey(c, 0.0823);
    CGContextFillRect(c, CGRectMake(12, 12, 12, 9));
    caption(c);
    CGContextSetLineWidth(c, 3);
    CGContextMoveToPoint(c, 28, 14);
    CGContextAddLineToPoint(c, 36, 18);
    CGContextAddLineToPoint(c, 36, 34);
    CGContextAddLineToPoint(c, 41, 34);
    CGContextAddLineToPoint(c, 41, 12);
    CGContextStrokePath(c);
}

void battery(CGContextRef c)
{
    caption(c);
    CGContextSetLineWidth(c, 3);
    CGContextStrokeRect(c, CGRectMake(6, 14, 36, 24));
    CGContextFillRect(c, CGRectMake(12, 9, 6, 5));
    CGContextFillRect(c, CGRectMake(30, 9, 6, 5));
    stroke(c, {11, 26}, {19, 26}, 3);
    stroke(c, {29, 26}, {37, 26}, 3);
    stroke(c, {33, 22}, {33, 30}, 3);
}

// The tank light's logo: a drop.
void fuelDrop(CGContextRef c)
{
    grey(c, 1, 0.9);
    CGContextMoveToPoint(c, 34, 12);
    CGContextAddCurveToPoint(c, 44, 28, 50, 36, 50, 44);
    CGContextAddCurveToPoint(c, 50, 54, 42, 58, 34, 58);
    CGContextAddCurveToPoint(c, 26, 58, 18, 54, 18, 44);
    CGContextAddCurveToPoint(c, 18, 36, 24, 28, 34, 12);
    CGContextFillPath(c);
}

} // namespace

const std::vector<GaugeArtwork::Picture>& GaugeArtwork::pictures()
{
    static const std::vector<Picture> all = {
        {"warn_light_gray", {64, 64}, [](CGContextRef c) { light(c, 0.35, 0.35, 0.37); }},
        {"warn_light_orange", {64, 64}, [](CGContextRef c) { light(c, 1, 0.55, 0); }},
        {"warn_light_red", {64, 64}, [](CGContextRef c) { light(c, 0.9, 0.05, 0.05); }},
        {"g_top_left", {114, 180}, [](CGContextRef c) { cornerFrame(c, true, true); }},
        {"g_bottom_left", {114, 180}, [](CGContextRef c) { cornerFrame(c, true, false); }},
        {"g_top_right", {114, 180}, [](CGContextRef c) { cornerFrame(c, false, true); }},
        {"g_bottom_right", {114, 180}, [](CGContextRef c) { cornerFrame(c, false, false); }},
        {"g_fuel_left", {191, 38}, [](CGContextRef c) { tankFrame(c, true); }},
        {"g_fuel_right", {191, 38}, [](CGContextRef c) { tankFrame(c, false); }},
        {"rpm_background", {kRPMFace, kRPMFace}, rpmFace},
        {"man_ff_background", {kManFFFace, kManFFFace}, manFFFace},
        {"man_needle", {kManFFFace, kManFFFace}, [](CGContextRef c) { needle(c, true, true); }},
        {"ff_needle", {kManFFFace, kManFFFace}, [](CGContextRef c) { needle(c, false, false); }},
        {"oil", {48, 48}, oilCan},
        {"temp", {48, 48}, thermometer},
        {"fuel_pressure", {48, 48}, fuelPump},
        {"battery", {48, 48}, battery},
        {"fuel", {68, 68}, fuelDrop},
    };
    return all;
}
