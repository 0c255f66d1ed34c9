#include "tools/icons/InstrumentArtwork.h"

#include "tools/icons/GaugeArtwork.h"
#include "tools/icons/MapControlIconArtwork.h"
#include "tools/icons/MapOptionIconArtwork.h"
#include "tools/icons/ShellIconArtwork.h"
#include "tools/icons/TabIconArtwork.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>

#include "pelindor/instruments/DialScales.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextDrawing.h"

namespace {

// Faces are 300 points square, centred on the instrument; the pictures that
// move with them share that canvas so that they turn about its centre.
constexpr double kFace = 300;
constexpr double kCentre = kFace / 2;
constexpr double kRadius = 146;

double radians(double degrees) { return degrees * M_PI / 180; }

// A point at `degrees` clockwise from the top, `r` from the centre (y down).
CGPoint polar(double degrees, double r)
{
    return {kCentre + r * std::sin(radians(degrees)), kCentre - r * std::cos(radians(degrees))};
}

void line(CGContextRef c, CGPoint a, CGPoint b, double width)
{
    CGContextSetLineWidth(c, width);
    CGContextMoveToPoint(c, a.x, a.y);
    CGContextAddLineToPoint(c, b.x, b.y);
    CGContextStrokePath(c);
}

void polygon(CGContextRef c, std::initializer_list<CGPoint> points)
{
    bool first = true;
    for (CGPoint p : points) {
        if (first)
            CGContextMoveToPoint(c, p.x, p.y);
        else
            CGContextAddLineToPoint(c, p.x, p.y);
        first = false;
    }
    CGContextClosePath(c);
}

// Text centred on a point, upright in the current (y-down) space.
void text(CGContextRef c, std::string_view s, double size, CGPoint centre, bool bold = true)
{
    CTFontRef font = CTFontCreateWithName(bold ? "Helvetica-Bold" : "Helvetica", size);
    if (!font)
        return;
    CGSize box = textLineSize(s, font);
    drawTextInRect(c, s, font, CGRectMake(centre.x - box.width / 2 - 2, centre.y - box.height / 2, box.width + 4, box.height),
                   kTextLineBreakClip, kTextAlignmentCenter);
    CTFontRelease(font);
}

// Text centred on the point at `degrees`, turned with the card.
void cardText(CGContextRef c, std::string_view s, double size, double degrees, double r)
{
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, kCentre, kCentre);
    CGContextRotateCTM(c, radians(degrees));
    CGContextTranslateCTM(c, -kCentre, -kCentre);
    text(c, s, size, {kCentre, kCentre - r});
    CGContextRestoreGState(c);
}

void face(CGContextRef c, double grey)
{
    CGContextSetRGBFillColor(c, grey, grey, grey, 1);
    CGContextFillEllipseInRect(c, CGRectMake(kCentre - kRadius, kCentre - kRadius, 2 * kRadius, 2 * kRadius));
}

void white(CGContextRef c)
{
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
}

std::string number(double v)
{
    char s[16];
    std::snprintf(s, sizeof s, "%.0f", v);
    return s;
}

// The compass card: a tick every 5 degrees, figures in tens every 30, the
// four cardinal letters; `inner` cards (the OBS ring) have their figures out.
void compassCard(CGContextRef c, double tickOuter, double figures)
{
    white(c);
    for (int d = 0; d < 360; d += 5)
        line(c, polar(d, tickOuter), polar(d, tickOuter - (d % 10 == 0 ? 14 : 8)), d % 10 == 0 ? 2.5 : 1.5);
    const char* cardinal[] = {"N", "E", "S", "W"};
    for (int d = 0; d < 360; d += 30)
        cardText(c, d % 90 == 0 ? cardinal[d / 90] : number(d / 10), d % 90 == 0 ? 24 : 18, d, figures);
}

void ring(CGContextRef c) { compassCard(c, 145, 114); }

void ringOut(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.08, 0.08, 0.08, 1);
    CGContextFillEllipseInRect(c, CGRectMake(kCentre - 145, kCentre - 145, 290, 290));
    compassCard(c, 145, 114);
}

void whiteBorder(CGContextRef c)
{
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, 4);
    CGContextStrokeEllipseInRect(c, CGRectMake(kCentre - 147, kCentre - 147, 294, 294));
}

// Deviation dots across the centre line: five each side, the last at full scale.
void deviationDots(CGContextRef c, double y)
{
    white(c);
    for (int i = -5; i <= 5; ++i) {
        if (i == 0)
            continue;
        const double x = kCentre + i * DialScales::kDeviationFullScale / 5 * DialScales::kDeviationPointsPerDegree;
        CGContextStrokeEllipseInRect(c, CGRectMake(x - 4, y - 4, 8, 8));
    }
}

void vorBackground(CGContextRef c)
{
    face(c, 0.05);
    deviationDots(c, kCentre);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextStrokeEllipseInRect(c, CGRectMake(kCentre - 10, kCentre - 10, 20, 20));
}

void vorNeedle(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, CGRectMake(kCentre - 2, kCentre - 95, 4, 190));
}

// A flag triangle above (TO) or below (FROM) the centre, right of the bar's travel.
void toFlag(CGContextRef c, double x, double y, bool up)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    polygon(c, {{x, up ? y - 12 : y + 12}, {x - 11, up ? y + 6 : y - 6}, {x + 11, up ? y + 6 : y - 6}});
    CGContextFillPath(c);
    text(c, up ? "TO" : "FR", 10, {x, up ? y + 16 : y - 16});
}

void vorTo(CGContextRef c) { toFlag(c, kCentre + 45, kCentre - 45, true); }
void vorFrom(CGContextRef c) { toFlag(c, kCentre + 45, kCentre + 45, false); }

void invalidNav(CGContextRef c)
{
    const CGRect box = CGRectMake(kCentre - 70, kCentre + 30, 40, 22);
    CGContextSetRGBFillColor(c, 0.85, 0.1, 0.1, 1);
    CGContextFillRect(c, box);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    text(c, "NAV", 12, {CGRectGetMidX(box), CGRectGetMidY(box)});
}

// The fixed index at the top and the aircraft's outline in the middle.
void lubber(CGContextRef c, double r, double g, double b)
{
    CGContextSetRGBFillColor(c, r, g, b, 1);
    polygon(c, {{kCentre, kCentre - 130}, {kCentre - 9, kCentre - 146}, {kCentre + 9, kCentre - 146}});
    CGContextFillPath(c);
}

void vorOverlay(CGContextRef c) { lubber(c, 1, 0.6, 0); }

void aircraftSymbol(CGContextRef c)
{
    CGContextSetRGBStrokeColor(c, 1, 0.6, 0, 1);
    CGContextSetLineCap(c, kCGLineCapRound);
    line(c, {kCentre, kCentre - 22}, {kCentre, kCentre + 22}, 4);
    line(c, {kCentre - 24, kCentre - 4}, {kCentre + 24, kCentre - 4}, 4);
    line(c, {kCentre - 10, kCentre + 18}, {kCentre + 10, kCentre + 18}, 4);
}

void adfOverlay(CGContextRef c)
{
    lubber(c, 1, 0.6, 0);
    aircraftSymbol(c);
}

void hsiBackground(CGContextRef c) { deviationDots(c, kCentre); }

void hsiNeedleOuter(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 1, 0.85, 0, 1);
    polygon(c, {{kCentre, kCentre - 112}, {kCentre - 12, kCentre - 88}, {kCentre + 12, kCentre - 88}});
    CGContextFillPath(c);
    CGContextFillRect(c, CGRectMake(kCentre - 3, kCentre - 90, 6, 32));
    CGContextFillRect(c, CGRectMake(kCentre - 3, kCentre + 58, 6, 54));
}

void hsiNeedleInner(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 1, 0.85, 0, 1);
    CGContextFillRect(c, CGRectMake(kCentre - 3, kCentre - 54, 6, 108));
}

void hsiTo(CGContextRef c) { toFlag(c, kCentre + 30, kCentre - 60, true); }
void hsiFrom(CGContextRef c) { toFlag(c, kCentre + 30, kCentre + 60, false); }

void hsiBug(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.2, 0.9, 1, 1);
    polygon(c, {{kCentre - 10, kCentre - 146}, {kCentre + 10, kCentre - 146}, {kCentre + 10, kCentre - 132},
                {kCentre, kCentre - 124}, {kCentre - 10, kCentre - 132}});
    CGContextFillPath(c);
}

void orangeRing(CGContextRef c)
{
    lubber(c, 1, 0.6, 0);
    CGContextSetRGBStrokeColor(c, 1, 0.6, 0, 1);
    for (int d = 45; d < 360; d += 45)
        line(c, polar(d, 147), polar(d, 137), 3);
}

void hsiRef(CGContextRef c) { aircraftSymbol(c); }

void adfBackground(CGContextRef c) { face(c, 0.05); }
void compassBackground(CGContextRef c) { face(c, 0.05); }

void adfNeedle(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 1, 0.85, 0, 1);
    polygon(c, {{kCentre, kCentre - 120}, {kCentre - 10, kCentre - 92}, {kCentre - 3, kCentre - 92},
                {kCentre - 3, kCentre + 115}, {kCentre + 3, kCentre + 115}, {kCentre + 3, kCentre - 92},
                {kCentre + 10, kCentre - 92}});
    CGContextFillPath(c);
}

// A pointer from the centre towards the top, `length` long and `width` wide.
void pointer(CGContextRef c, double length, double width, bool tail)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    polygon(c, {{kCentre, kCentre - length}, {kCentre - width / 2, kCentre - length + 14},
                {kCentre - width / 2, kCentre + (tail ? 24 : 0)}, {kCentre + width / 2, kCentre + (tail ? 24 : 0)},
                {kCentre + width / 2, kCentre - length + 14}});
    CGContextFillPath(c);
    CGContextSetRGBFillColor(c, 0.3, 0.3, 0.3, 1);
    CGContextFillEllipseInRect(c, CGRectMake(kCentre - 6, kCentre - 6, 12, 12));
}

void needle100(CGContextRef c) { pointer(c, 125, 8, true); }
void needle1000(CGContextRef c) { pointer(c, 80, 14, false); }

void needle10000(CGContextRef c)
{
    white(c);
    line(c, {kCentre, kCentre}, {kCentre, kCentre - 128}, 2);
    polygon(c, {{kCentre, kCentre - 146}, {kCentre - 8, kCentre - 128}, {kCentre + 8, kCentre - 128}});
    CGContextFillPath(c);
}

void speedNeedle(CGContextRef c) { pointer(c, 128, 8, true); }

// The altimeter dial: figures 0 to 9 where the hundreds pointer stands at
// that many hundreds, a tick every 20 units.
void ringAlt(CGContextRef c, const char* unit)
{
    face(c, 0.05);
    white(c);
    for (int h = 0; h < 1000; h += 20)
        line(c, polar(DialScales::altimeterAngle(h, 1000), 145),
             polar(DialScales::altimeterAngle(h, 1000), h % 100 == 0 ? 125 : 135), h % 100 == 0 ? 3 : 1.5);
    for (int k = 0; k < 10; ++k)
        text(c, number(k), 30, polar(DialScales::altimeterAngle(k * 100, 1000), 104));
    text(c, "ALT", 12, {kCentre, kCentre - 48}, false);
    text(c, unit, 12, {kCentre, kCentre + 48}, false);
}

void ringAltFeet(CGContextRef c) { ringAlt(c, "FEET"); }
void ringAltMetres(CGContextRef c) { ringAlt(c, "METRES"); }

void ringMask(CGContextRef c)
{
    const CGRect window = CGRectMake(kCentre - 30, kCentre + 60, 60, 18);
    CGContextSaveGState(c);
    CGContextClipToRect(c, window);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, window);
    CGContextSetRGBStrokeColor(c, 0, 0, 0, 1);
    for (double x = window.origin.x - 20; x < CGRectGetMaxX(window); x += 8)
        line(c, {x, CGRectGetMaxY(window)}, {x + 18, window.origin.y}, 3);
    CGContextRestoreGState(c);
}

// A speed dial in its unit: ticks and figures placed by the speed scale.
void ringSpeed(CGContextRef c, bool kmh, const char* unit, double figureStep)
{
    face(c, 0.05);
    const double low = DialScales::speedSectorEnd(kmh), top = DialScales::speedScaleEnd(kmh);
    const double tick = kmh ? 10 : 5;
    // The band of normal operation, from the end of the compressed sector.
    CGContextSetRGBStrokeColor(c, 0.1, 0.75, 0.1, 1);
    CGContextSetLineWidth(c, 6);
    const double a0 = DialScales::speedAngle(low, kmh), a1 = DialScales::speedAngle(top * 0.7, kmh);
    CGContextAddArc(c, kCentre, kCentre, 140, radians(a0 - 90), radians(a1 - 90), false);
    CGContextStrokePath(c);
    white(c);
    for (double v = 0; v < top; v += tick) {
        const bool major = std::fmod(v, figureStep / 2) == 0;
        const double a = DialScales::speedAngle(v, kmh);
        line(c, polar(a, 145), polar(a, major ? 126 : 135), major ? 2.5 : 1.2);
    }
    for (double v = low; v < top; v += figureStep)
        text(c, number(v), 20, polar(DialScales::speedAngle(v, kmh), 106));
    text(c, number(0), 16, polar(DialScales::speedAngle(0, kmh), 106));
    text(c, unit, 14, {kCentre, kCentre + 50}, false);
}

void ringSpeedKTS(CGContextRef c) { ringSpeed(c, false, "KNOTS", 20); }
void ringSpeedMPH(CGContextRef c) { ringSpeed(c, false, "MPH", 20); }
void ringSpeedKMH(CGContextRef c) { ringSpeed(c, true, "KM/H", 40); }

// A variometer dial: figures where the needle stands at that climb or descent.
void ringVario(CGContextRef c, bool metres)
{
    face(c, 0.05);
    white(c);
    const double full = metres ? 8 : 20, step = metres ? 1 : 1;
    for (double u = -full; u <= full + 1e-9; u += step) {
        const double mps = metres ? u : u / DialScales::kHundredsFeetPerMinute;
        const double a = DialScales::varioAngle(mps, metres);
        const bool major = std::fmod(std::fabs(u), metres ? 2 : 5) == 0;
        line(c, polar(a, 145), polar(a, major ? 124 : 135), major ? 3 : 1.5);
        if (major)
            text(c, number(std::fabs(u) / (metres ? 1 : 1)), 22, polar(a, 104));
    }
    text(c, "UP", 12, {kCentre - 40, kCentre - 36}, false);
    text(c, "DN", 12, {kCentre - 40, kCentre + 36}, false);
    text(c, metres ? "M/S" : "100 FT/MIN", 11, {kCentre + 20, kCentre + 50}, false);
}

void ringVarioFeet(CGContextRef c) { ringVario(c, false); }
void ringVarioMetres(CGContextRef c) { ringVario(c, true); }

// The slip indicator: a tube the width of the screen whose ends curve up
// by the ball's rise at full deflection, and the ball.
constexpr double kTubeWidth = 320, kTubeHeight = 40, kBall = 28;

void glassTube(CGContextRef c)
{
    auto top = [](double x) {
        const double u = (x - kTubeWidth / 2) / (kTubeWidth / 2 * 0.9);
        return 2 - 8 * u * u;
    };
    CGContextSetRGBFillColor(c, 0.55, 0.75, 0.9, 0.35);
    CGContextSetRGBStrokeColor(c, 0.1, 0.1, 0.1, 1);
    CGContextSetLineWidth(c, 1.5);
    for (int pass = 0; pass < 2; ++pass) {
        for (double x = 4; x <= kTubeWidth - 4; x += 4) {
            if (x == 4)
                CGContextMoveToPoint(c, x, top(x) + 8);
            else
                CGContextAddLineToPoint(c, x, top(x) + 8);
        }
        for (double x = kTubeWidth - 4; x >= 4; x -= 4)
            CGContextAddLineToPoint(c, x, top(x) + kBall + 4);
        CGContextClosePath(c);
        if (pass == 0)
            CGContextFillPath(c);
        else
            CGContextStrokePath(c);
    }
    line(c, {kTubeWidth / 2 - kBall / 2 - 2, 2}, {kTubeWidth / 2 - kBall / 2 - 2, kTubeHeight - 2}, 2);
    line(c, {kTubeWidth / 2 + kBall / 2 + 2, 2}, {kTubeWidth / 2 + kBall / 2 + 2, kTubeHeight - 2}, 2);
}

void slipBall(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.05, 0.05, 0.05, 1);
    CGContextFillEllipseInRect(c, CGRectMake(1, 1, kBall - 2, kBall - 2));
    CGContextSetRGBFillColor(c, 0.6, 0.6, 0.6, 1);
    CGContextFillEllipseInRect(c, CGRectMake(7, 6, 7, 6));
}

// A picture of `size` points at `scale` pixels per point, drawn in points
// from the top-left corner; owned by the caller.
CGImageRef renderPicture(CGSize size, int scale, void (*draw)(CGContextRef))
{
    const auto width = static_cast<std::size_t>(size.width * scale);
    const auto height = static_cast<std::size_t>(size.height * scale);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, width, height, 8, 0, space, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    if (!c)
        return nullptr;
    CGContextTranslateCTM(c, 0, static_cast<CGFloat>(height));
    CGContextScaleCTM(c, scale, -scale);
    draw(c);
    CGImageRef image = CGBitmapContextCreateImage(c);
    CGContextRelease(c);
    return image;
}

struct Picture {
    const char* name;
    CGSize size;
    void (*draw)(CGContextRef);
};

const Picture kPictures[] = {
    {"WhiteBorder", {kFace, kFace}, whiteBorder},
    {"ring", {kFace, kFace}, ring},
    {"ringOut", {kFace, kFace}, ringOut},
    {"invalidNav", {kFace, kFace}, invalidNav},
    {"vorBackground", {kFace, kFace}, vorBackground},
    {"vorNeedle", {kFace, kFace}, vorNeedle},
    {"vorTo", {kFace, kFace}, vorTo},
    {"vorFrom", {kFace, kFace}, vorFrom},
    {"vorOverlay", {kFace, kFace}, vorOverlay},
    {"hsiBackground", {kFace, kFace}, hsiBackground},
    {"HSINeedleOuter", {kFace, kFace}, hsiNeedleOuter},
    {"HSINeedleInner", {kFace, kFace}, hsiNeedleInner},
    {"hsiTo", {kFace, kFace}, hsiTo},
    {"hsiFrom", {kFace, kFace}, hsiFrom},
    {"hsibug", {kFace, kFace}, hsiBug},
    {"orangeRing", {kFace, kFace}, orangeRing},
    {"hsiref", {kFace, kFace}, hsiRef},
    {"adfBackground", {kFace, kFace}, adfBackground},
    {"needle", {kFace, kFace}, adfNeedle},
    {"adfOverlay", {kFace, kFace}, adfOverlay},
    {"compassBackground", {kFace, kFace}, compassBackground},
    {"ringAlt", {kFace, kFace}, ringAltFeet},
    {"ringAltM", {kFace, kFace}, ringAltMetres},
    {"ringMask", {kFace, kFace}, ringMask},
    {"needle100", {kFace, kFace}, needle100},
    {"needle1000", {kFace, kFace}, needle1000},
    {"needle10000", {kFace, kFace}, needle10000},
    {"SpeedNeedle", {kFace, kFace}, speedNeedle},
    {"ringSpeedKTS", {kFace, kFace}, ringSpeedKTS},
    {"ringSpeedMPH", {kFace, kFace}, ringSpeedMPH},
    {"ringSpeedKMH", {kFace, kFace}, ringSpeedKMH},
    {"ringVario", {kFace, kFace}, ringVarioFeet},
    {"ringVarioM", {kFace, kFace}, ringVarioMetres},
    {"glasstube", {kTubeWidth, kTubeHeight}, glassTube},
    {"slipball", {kBall, kBall}, slipBall},
};

// The picture lists of the engine gauges, the tab bar and the shell.
std::vector<const std::vector<GaugeArtwork::Picture>*> drawnElsewhere()
{
    return {&GaugeArtwork::pictures(), &TabIconArtwork::pictures(), &ShellIconArtwork::pictures(),
            &MapOptionIconArtwork::pictures(), &MapControlIconArtwork::pictures()};
}

}  // namespace

std::vector<std::string> InstrumentArtwork::names()
{
    std::vector<std::string> all;
    for (const Picture& p : kPictures)
        all.emplace_back(p.name);
    for (const auto* list : drawnElsewhere())
        for (const GaugeArtwork::Picture& p : *list)
            all.emplace_back(p.name);
    return all;
}

CGImageRef InstrumentArtwork::render(const std::string& name, int scale)
{
    for (const Picture& p : kPictures)
        if (name == p.name)
            return renderPicture(p.size, scale, p.draw);
    for (const auto* list : drawnElsewhere())
        for (const GaugeArtwork::Picture& p : *list)
            if (name == p.name)
                return renderPicture(p.size, scale, p.draw);
    return nullptr;
}

bool InstrumentArtwork::writeAll(const std::string& folder, std::string* failedFile)
{
    for (const std::string& name : names())
        for (int scale : {1, 2}) {
            // Written beside the file and renamed into place, so a reader never sees half a picture.
            const std::string file = name + (scale == 2 ? "@2x" : "") + ".png";
            const std::string path = folder + "/" + file, temporary = path + ".tmp";
            CGImageRef image = render(name, scale);
            const bool written =
                image && CGImageWritePNG(image, temporary) && std::rename(temporary.c_str(), path.c_str()) == 0;
            CGImageRelease(image);
            if (!written) {
                std::remove(temporary.c_str());
                if (failedFile)
                    *failedFile = file;
                return false;
            }
        }
    return true;
}
