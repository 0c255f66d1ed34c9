#include "tools/icons/MapOptionIconArtwork.h"

#include <cmath>
#include <string>

#include "platform/graphics/CTFont.h"
#include "platform/graphics/TextDrawing.h"

namespace {

constexpr double W = MapOptionIconArtwork::kWidgetSize, R = MapOptionIconArtwork::kRowSize;

struct Rgb {
    double r, g, b;
};
constexpr Rgb kInk {0.2, 0.24, 0.3}, kTrack {0.85, 0.1, 0.75}, kBearing {0.1, 0.45, 0.95}, kRunway {0.25, 0.25, 0.25};

void pen(CGContextRef c, Rgb colour, double width, double alpha = 1)
{
    CGContextSetRGBFillColor(c, colour.r, colour.g, colour.b, alpha);
    CGContextSetRGBStrokeColor(c, colour.r, colour.g, colour.b, alpha);
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetLineDash(c, 0, nullptr, 0);
}

void line(CGContextRef c, double x0, double y0, double x1, double y1)
{
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
    CGContextStrokePath(c);
}

// Text centred on a point, upright in the y-down space.
void label(CGContextRef c, const std::string& text, double size, CGPoint centre)
{
    CTFontRef font = CTFontCreateWithName("Helvetica-Bold", size);
    if (!font)
        return;
    const CGSize box = textLineSize(text, font);
    drawTextInRect(c, text, font,
                   CGRectMake(centre.x - box.width / 2 - 2, centre.y - box.height / 2, box.width + 4, box.height),
                   kTextLineBreakClip, kTextAlignmentCenter);
    CTFontRelease(font);
}

// The aircraft seen from above, nose up, centred on (x, y).
void aircraft(CGContextRef c, double x, double y)
{
    pen(c, kInk, 2.2);
    line(c, x, y - 8, x, y + 8);
    line(c, x - 8, y - 1, x + 8, y - 1);
    line(c, x - 3.5, y + 7, x + 3.5, y + 7);
}

// A light ground with a faint frame, as the map under the widget.
void ground(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.93, 0.95, 0.9, 1);
    CGContextFillRect(c, CGRectMake(2, 2, W - 4, W - 4));
    CGContextSetRGBStrokeColor(c, 0.7, 0.72, 0.68, 1);
    CGContextSetLineWidth(c, 1);
    CGContextStrokeRect(c, CGRectMake(2.5, 2.5, W - 5, W - 5));
}

void target(CGContextRef c, double x, double y)
{
    pen(c, kInk, 1.6);
    CGContextStrokeEllipseInRect(c, CGRectMake(x - 4.5, y - 4.5, 9, 9));
}

// ---- Widget rows

// The line from the aircraft to the target.
void bearingLine(CGContextRef c)
{
    ground(c);
    pen(c, kBearing, 2.5);
    line(c, 16, 42, 44, 12);
    target(c, 44, 12);
    aircraft(c, 16, 42);
}

// The track carried on ahead of the aircraft, with its time marks.
void trackLine(CGContextRef c)
{
    ground(c);
    pen(c, kTrack, 2.5);
    line(c, 28, 34, 28, 6);
    for (double y : {26.0, 18.0, 10.0})
        line(c, 24, y, 32, y);
    aircraft(c, 28, 42);
}

// A leg with its label beside it.
void vectorLabel(CGContextRef c)
{
    ground(c);
    pen(c, kTrack, 2.5);
    line(c, 8, 46, 48, 12);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, CGRectMake(22, 17, 26, 13));
    CGContextSetRGBStrokeColor(c, kInk.r, kInk.g, kInk.b, 1);
    CGContextSetLineWidth(c, 1);
    CGContextStrokeRect(c, CGRectMake(22.5, 17.5, 25, 12));
    pen(c, kInk, 1);
    label(c, "045", 9, {35, 23.5});
}

// A runway with its two identifiers at its ends.
void runways(CGContextRef c)
{
    ground(c);
    pen(c, kRunway, 6);
    CGContextSetLineCap(c, kCGLineCapButt);
    line(c, 28, 44, 28, 14);
    pen(c, kInk, 1);
    label(c, "36", 9, {28, 8.5});
    label(c, "18", 9, {28, 50});
}

// ---- Airspace class rows: a corner of the airspace, its band inside and its outline.

enum class Line { solid, dashed, dotted };

struct ClassSwatch {
    const char* name;
    Rgb colour;
    Line outline;
    const char* letters;
};

constexpr ClassSwatch kClasses[] = {
    {"Class A", {0.8, 0.1, 0.1}, Line::solid, "A"},
    {"Class B", {0.1, 0.3, 0.85}, Line::solid, "B"},
    {"Class C", {0.1, 0.3, 0.85}, Line::solid, "C"},
    {"Class D", {0.1, 0.3, 0.85}, Line::dashed, "D"},
    {"Class E", {0.55, 0.2, 0.6}, Line::solid, "E"},
    {"Class F", {0.55, 0.2, 0.6}, Line::dashed, "F"},
    {"Class G", {0.2, 0.55, 0.25}, Line::dotted, "G"},
    {"CTRs", {0.85, 0.15, 0.15}, Line::dashed, "CTR"},
    {"Danger", {0.85, 0.15, 0.15}, Line::solid, "D"},
    {"Restricted", {0.85, 0.15, 0.15}, Line::solid, "R"},
    {"Prohibited", {0.85, 0.15, 0.15}, Line::solid, "P"},
    {"Transponder mandatory", {0.35, 0.35, 0.4}, Line::dashed, "TMZ"},
    {"Glider", {0.95, 0.6, 0.1}, Line::dashed, "GLD"},
    {"TSA", {0.5, 0.25, 0.1}, Line::solid, "TSA"},
    {"TRA", {0.5, 0.25, 0.1}, Line::dashed, "TRA"},
    {"MATZ (MIL)", {0.3, 0.45, 0.2}, Line::dashed, "MIL"},
    {"Recreational", {0.1, 0.6, 0.65}, Line::dotted, "REC"},
    {"Nature reserve", {0.15, 0.6, 0.2}, Line::solid, "NR"},
    {"FIR boundary", {0.3, 0.3, 0.3}, Line::dotted, "FIR"},
};

template <int I>
void airspaceClass(CGContextRef c)
{
    const ClassSwatch& swatch = kClasses[I];
    const CGRect area = CGRectMake(3, 3, R - 6, R - 6);
    // The band along the inside of the outline.
    pen(c, swatch.colour, 5, 0.35);
    CGContextStrokeRect(c, CGRectInset(area, 2.5, 2.5));
    pen(c, swatch.colour, 2);
    if (swatch.outline == Line::dashed) {
        const CGFloat dash[] = {4, 2.5};
        CGContextSetLineCap(c, kCGLineCapButt);
        CGContextSetLineDash(c, 0, dash, 2);
    } else if (swatch.outline == Line::dotted) {
        const CGFloat dots[] = {1.5, 2.5};
        CGContextSetLineCap(c, kCGLineCapButt);
        CGContextSetLineDash(c, 0, dots, 2);
    }
    CGContextStrokeRect(c, area);
    pen(c, swatch.colour, 1);
    label(c, swatch.letters, std::string(swatch.letters).size() > 1 ? 7.5 : 11, {R / 2, R / 2});
}

// ---- The card's rows

// A chart sheet with a folded corner and its kind in letters.
void chartSheet(CGContextRef c, Rgb colour, const char* letters)
{
    pen(c, colour, 1.6);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextMoveToPoint(c, 6, 3);
    CGContextAddLineToPoint(c, 19, 3);
    CGContextAddLineToPoint(c, 25, 9);
    CGContextAddLineToPoint(c, 25, 27);
    CGContextAddLineToPoint(c, 6, 27);
    CGContextClosePath(c);
    CGContextDrawPath(c, kCGPathFillStroke);
    line(c, 19, 3, 19, 9);
    line(c, 19, 9, 25, 9);
    pen(c, colour, 1);
    label(c, letters, 7.5, {15.5, 18});
}

void visualChart(CGContextRef c) { chartSheet(c, {0.15, 0.5, 0.2}, "VAC"); }
void instrumentChart(CGContextRef c) { chartSheet(c, {0.1, 0.3, 0.8}, "IAC"); }

// A database drum with an arrow going into it, light for the card's dark ground.
void storeInDatabase(CGContextRef c)
{
    pen(c, {0.85, 0.88, 0.92}, 1.6);
    CGContextStrokeEllipseInRect(c, CGRectMake(6, 12, 18, 6));
    line(c, 6, 15, 6, 25);
    line(c, 24, 15, 24, 25);
    CGContextMoveToPoint(c, 6, 25);
    CGContextAddArc(c, 15, 25, 9, M_PI, 0, 1);
    CGContextStrokePath(c);
    pen(c, {0.3, 0.8, 0.35}, 2);
    line(c, 15, 2, 15, 11);
    line(c, 11, 7, 15, 11);
    line(c, 19, 7, 15, 11);
}

}  // namespace

const std::vector<GaugeArtwork::Picture>& MapOptionIconArtwork::pictures()
{
    static const std::vector<GaugeArtwork::Picture> all = {
        {"widget_bearingline", {W, W}, bearingLine},
        {"widget_trackline", {W, W}, trackLine},
        {"widget_vector_label", {W, W}, vectorLabel},
        {"widget_runways", {W, W}, runways},
        {kClasses[0].name, {R, R}, airspaceClass<0>},
        {kClasses[1].name, {R, R}, airspaceClass<1>},
        {kClasses[2].name, {R, R}, airspaceClass<2>},
        {kClasses[3].name, {R, R}, airspaceClass<3>},
        {kClasses[4].name, {R, R}, airspaceClass<4>},
        {kClasses[5].name, {R, R}, airspaceClass<5>},
        {kClasses[6].name, {R, R}, airspaceClass<6>},
        {kClasses[7].name, {R, R}, airspaceClass<7>},
        {kClasses[8].name, {R, R}, airspaceClass<8>},
        {kClasses[9].name, {R, R}, airspaceClass<9>},
        {kClasses[10].name, {R, R}, airspaceClass<10>},
        {kClasses[11].name, {R, R}, airspaceClass<11>},
        {kClasses[12].name, {R, R}, airspaceClass<12>},
        {kClasses[13].name, {R, R}, airspaceClass<13>},
        {kClasses[14].name, {R, R}, airspaceClass<14>},
        {kClasses[15].name, {R, R}, airspaceClass<15>},
        {kClasses[16].name, {R, R}, airspaceClass<16>},
        {kClasses[17].name, {R, R}, airspaceClass<17>},
        {kClasses[18].name, {R, R}, airspaceClass<18>},
        {"vac", {R, R}, visualChart},
        {"iac", {R, R}, instrumentChart},
        {"storeindb", {R, R}, storeInDatabase},
    };
    static_assert(std::size(kClasses) == 19, "one picture per airspace class row");
    return all;
}
