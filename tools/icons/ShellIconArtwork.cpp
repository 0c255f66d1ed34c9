#include "tools/icons/ShellIconArtwork.h"

#include <cmath>

namespace {

constexpr double T = ShellIconArtwork::kToolbarSize, C = T / 2;
constexpr double B = ShellIconArtwork::kTabSize, BC = B / 2;

void white(CGContextRef c, double width)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
}

void greyBlue(CGContextRef c, double width)
{
    CGContextSetRGBFillColor(c, 0.36, 0.42, 0.5, 1);
    CGContextSetRGBStrokeColor(c, 0.36, 0.42, 0.5, 1);
    CGContextSetLineWidth(c, width);
    CGContextSetLineCap(c, kCGLineCapRound);
    CGContextSetLineJoin(c, kCGLineJoinRound);
}

void line(CGContextRef c, double x0, double y0, double x1, double y1)
{
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
    CGContextStrokePath(c);
}

void polygon(CGContextRef c, std::initializer_list<CGPoint> points, bool fill)
{
    bool first = true;
    for (CGPoint p : points) {
        (first ? CGContextMoveToPoint : CGContextAddLineToPoint)(c, p.x, p.y);
        first = false;
    }
    CGContextClosePath(c);
    fill ? CGContextFillPath(c) : CGContextStrokePath(c);
}

void circle(CGContextRef c, double x, double y, double r, bool fill)
{
    const CGRect box = CGRectMake(x - r, y - r, 2 * r, 2 * r);
    fill ? CGContextFillEllipseInRect(c, box) : CGContextStrokeEllipseInRect(c, box);
}

// A gear of eight teeth about (x, y).
void gear(CGContextRef c, double x, double y, double r)
{
    for (int tooth = 0; tooth < 8; ++tooth) {
        const double a = tooth * M_PI / 4;
        line(c, x + r * 0.7 * std::cos(a), y + r * 0.7 * std::sin(a), x + r * std::cos(a), y + r * std::sin(a));
    }
    circle(c, x, y, r * 0.68, false);
    circle(c, x, y, r * 0.25, false);
}

// A clock face at ten past ten.
void clock(CGContextRef c, double x, double y, double r)
{
    circle(c, x, y, r, false);
    line(c, x, y, x + r * 0.5 * std::cos(-M_PI / 6), y + r * 0.5 * std::sin(-M_PI / 6));
    line(c, x, y, x + r * 0.75 * std::cos(-M_PI * 5 / 6), y + r * 0.75 * std::sin(-M_PI * 5 / 6));
}

// ---- Toolbar buttons

// Two panes side by side: the layout toggle.
void fullscreen(CGContextRef c)
{
    white(c, 2);
    CGContextStrokeRect(c, CGRectMake(7, 10, 26, 20));
    CGContextFillRect(c, CGRectMake(9, 12, 8, 16));
}

// A folded map.
void mapSettings(CGContextRef c)
{
    white(c, 2);
    polygon(c, {{6, 12}, {15, 9}, {25, 12}, {34, 9}, {34, 29}, {25, 32}, {15, 29}, {6, 32}}, false);
    line(c, 15, 9, 15, 29);
    line(c, 25, 12, 25, 32);
}

// A white cross on a red disc: the toolbar's clear button and the card's
// row that removes the target share it, so it reads on black and on white.
void clearAll(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.85, 0.15, 0.12, 1);
    circle(c, C, C, 13, true);
    white(c, 3);
    line(c, C - 6, C - 6, C + 6, C + 6);
    line(c, C + 6, C - 6, C - 6, C + 6);
}

// A map pin.
void waypointPin(CGContextRef c)
{
    white(c, 2);
    CGContextMoveToPoint(c, C, 33);
    CGContextAddArc(c, C, 15, 9, M_PI * 0.8, M_PI * 0.2, 0);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextSetBlendMode(c, kCGBlendModeClear);
    circle(c, C, 15, 3.5, true);
    CGContextSetBlendMode(c, kCGBlendModeNormal);
}

// A target: the nearest aerodrome.
void nearby(CGContextRef c)
{
    white(c, 2);
    circle(c, C, C, 12, false);
    circle(c, C, C, 6.5, false);
    circle(c, C, C, 2.5, true);
}

// A round gauge with its needle.
void instruments(CGContextRef c)
{
    white(c, 2);
    circle(c, C, C, 13, false);
    for (int tick = 0; tick < 8; ++tick) {
        const double a = tick * M_PI / 4;
        line(c, C + 10 * std::cos(a), C + 10 * std::sin(a), C + 13 * std::cos(a), C + 13 * std::sin(a));
    }
    line(c, C, C, C + 8, C - 6);
}

void timeButton(CGContextRef c)
{
    white(c, 2);
    clock(c, C, C, 13);
}

// A sun behind a cloud.
void weatherButton(CGContextRef c)
{
    white(c, 1.8);
    for (int ray = 0; ray < 8; ++ray) {
        const double a = ray * M_PI / 4;
        line(c, 26 + 8 * std::cos(a), 14 + 8 * std::sin(a), 26 + 11 * std::cos(a), 14 + 11 * std::sin(a));
    }
    circle(c, 26, 14, 5.5, false);
    for (CGRect puff : {CGRectMake(5, 18, 14, 14), CGRectMake(11, 14, 15, 15), CGRectMake(21, 20, 12, 12)})
        CGContextFillEllipseInRect(c, puff);
    CGContextFillRect(c, CGRectMake(11, 24, 17, 8));
}

void settings(CGContextRef c)
{
    white(c, 2.5);
    gear(c, C, C, 13);
}

// A list: the configuration menu.
void activity(CGContextRef c)
{
    white(c, 2.5);
    for (double y : {12.0, 20.0, 28.0}) {
        circle(c, 10, y, 1.8, true);
        line(c, 16, y, 32, y);
    }
}

// ---- Tab pictures

// The heading dial with the aircraft in the middle.
void hsi(CGContextRef c)
{
    greyBlue(c, 1.8);
    circle(c, BC, BC, 12, false);
    line(c, BC, 8, BC, 22);
    line(c, 9, 14, 21, 14);
    line(c, 12, 20, 18, 20);
}

// The compass rose of a VOR: a hexagon about a dot.
void vor(CGContextRef c)
{
    greyBlue(c, 1.8);
    polygon(c, {{BC - 6, 4}, {BC + 6, 4}, {BC + 12, BC}, {BC + 6, 26}, {BC - 6, 26}, {BC - 12, BC}}, false);
    circle(c, BC, BC, 2, true);
}

// A dial with the needle pointing at the beacon.
void adf(CGContextRef c)
{
    greyBlue(c, 1.8);
    circle(c, BC, BC, 12, false);
    line(c, BC, 24, BC, 7);
    polygon(c, {{BC, 5}, {BC - 4, 11}, {BC + 4, 11}}, true);
}

// An airspeed arc with its needle.
void speed(CGContextRef c)
{
    greyBlue(c, 2);
    CGContextAddArc(c, BC, 19, 12, M_PI, 2 * M_PI, 0);
    CGContextStrokePath(c);
    line(c, BC, 19, BC + 7, 10);
    circle(c, BC, 19, 2, true);
}

// Up and down arrows: the variometer.
void alt(CGContextRef c)
{
    greyBlue(c, 1.8);
    line(c, 10, 25, 10, 6);
    polygon(c, {{10, 3}, {6, 9}, {14, 9}}, true);
    line(c, 20, 5, 20, 24);
    polygon(c, {{20, 27}, {16, 21}, {24, 21}}, true);
}

// An aerodrome: a ring crossed by its runway.
void airfield(CGContextRef c)
{
    greyBlue(c, 2);
    circle(c, BC, BC, 9, false);
    CGContextSetLineWidth(c, 3.5);
    line(c, 6, 24, 24, 6);
}

void theSettings(CGContextRef c)
{
    greyBlue(c, 2);
    gear(c, BC, BC, 12);
}

// Two mountain ridges seen in perspective over a ground line.
void threeD(CGContextRef c)
{
    greyBlue(c, 1.8);
    polygon(c, {{3, 24}, {12, 8}, {17, 16}, {21, 11}, {27, 24}}, false);
    line(c, 2, 27, 28, 27);
}

// A route: three legs between turning points.
void navplan(CGContextRef c)
{
    greyBlue(c, 1.8);
    line(c, 5, 25, 12, 9);
    line(c, 12, 9, 20, 19);
    line(c, 20, 19, 26, 5);
    for (CGPoint p : {CGPoint {5, 25}, CGPoint {12, 9}, CGPoint {20, 19}, CGPoint {26, 5}})
        circle(c, p.x, p.y, 2.5, true);
}

// A speech bubble with lines of text.
void message(CGContextRef c)
{
    greyBlue(c, 1.8);
    polygon(c, {{3, 5}, {27, 5}, {27, 21}, {13, 21}, {7, 27}, {8, 21}, {3, 21}}, false);
    for (double y : {10.0, 15.5})
        line(c, 8, y, 22, y);
}

// A globe: its outline, the equator and two parallels, and two meridians.
void earth(CGContextRef c)
{
    greyBlue(c, 1.6);
    circle(c, BC, BC, 12, false);
    line(c, BC - 12, BC, BC + 12, BC);
    for (double y : {BC - 6.5, BC + 6.5})
        line(c, BC - 10, y, BC + 10, y);
    CGContextStrokeEllipseInRect(c, CGRectMake(BC - 5.5, BC - 12, 11, 24));
    line(c, BC, BC - 12, BC, BC + 12);
}

// Two boxes, one behind the other.
void otherProducts(CGContextRef c)
{
    greyBlue(c, 1.8);
    CGContextStrokeRect(c, CGRectMake(10, 4, 16, 14));
    CGContextFillRect(c, CGRectMake(4, 12, 16, 14));
}

// ---- The notepad's symbols (white, over its darkened overlay)

// A closed padlock.
void screenLock(CGContextRef c)
{
    constexpr double N = ShellIconArtwork::kNotepadSize, NC = N / 2;
    white(c, 3);
    CGContextAddArc(c, NC, 13, 8, M_PI, 2 * M_PI, 0);
    CGContextStrokePath(c);
    line(c, NC - 8, 13, NC - 8, 16);
    line(c, NC + 8, 13, NC + 8, 16);
    CGContextFillRect(c, CGRectMake(NC - 12, 15, 24, 15));
}

// ---- The PDF reader's paging arrows (white, over its dark title bar)

void previousPage(CGContextRef c)
{
    constexpr double N = ShellIconArtwork::kNotepadSize;
    white(c, 2);
    polygon(c, {{8, N / 2}, {24, 6}, {24, N - 6}}, true);
}

void nextPage(CGContextRef c)
{
    constexpr double N = ShellIconArtwork::kNotepadSize;
    white(c, 2);
    polygon(c, {{N - 8, N / 2}, {8, 6}, {8, N - 6}}, true);
}

// An eraser block wiping a line.
void screenErase(CGContextRef c)
{
    white(c, 2.5);
    polygon(c, {{6, 20}, {18, 8}, {28, 18}, {16, 30}}, true);
    polygon(c, {{6, 20}, {11, 15}, {21, 25}, {16, 30}}, false);
    line(c, 16, 30, 30, 30);
}

// ---- Product pictures

// A screen on its stand showing a map with a route.
void productDesktop(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.2, 0.22, 0.26, 1);
    CGContextFillRect(c, CGRectMake(20, 20, 260, 170));
    CGContextFillRect(c, CGRectMake(135, 190, 30, 30));
    CGContextFillRect(c, CGRectMake(95, 220, 110, 10));
    CGContextSetRGBFillColor(c, 0.56, 0.74, 0.45, 1);
    CGContextFillRect(c, CGRectMake(30, 30, 240, 150));
    CGContextSetRGBFillColor(c, 0.35, 0.55, 0.85, 1);
    polygon(c, {{30, 140}, {120, 120}, {200, 150}, {270, 130}, {270, 180}, {30, 180}}, true);
    CGContextSetRGBStrokeColor(c, 0.85, 0.1, 0.6, 1);
    CGContextSetLineWidth(c, 4);
    CGContextMoveToPoint(c, 60, 150);
    CGContextAddLineToPoint(c, 130, 60);
    CGContextAddLineToPoint(c, 240, 90);
    CGContextStrokePath(c);
    CGContextSetRGBFillColor(c, 0.85, 0.1, 0.6, 1);
    for (CGPoint p : {CGPoint {60, 150}, CGPoint {130, 60}, CGPoint {240, 90}})
        circle(c, p.x, p.y, 6, true);
}

// An open logbook with its ruled columns.
void productLogbook(CGContextRef c)
{
    CGContextSetRGBFillColor(c, 0.15, 0.3, 0.5, 1);
    CGContextFillRect(c, CGRectMake(20, 30, 260, 200));
    CGContextSetRGBFillColor(c, 0.98, 0.97, 0.92, 1);
    CGContextFillRect(c, CGRectMake(30, 38, 117, 184));
    CGContextFillRect(c, CGRectMake(153, 38, 117, 184));
    CGContextSetRGBStrokeColor(c, 0.55, 0.6, 0.7, 1);
    CGContextSetLineWidth(c, 1.5);
    for (double y = 60; y < 215; y += 16) {
        line(c, 38, y, 140, y);
        line(c, 160, y, 262, y);
    }
    CGContextSetRGBStrokeColor(c, 0.8, 0.25, 0.2, 1);
    for (double x : {70.0, 110.0, 195.0, 235.0})
        line(c, x, 46, x, 214);
}

}  // namespace

const std::vector<GaugeArtwork::Picture>& ShellIconArtwork::pictures()
{
    static const std::vector<GaugeArtwork::Picture> all = {
        {"fullscreen_sq", {T, T}, fullscreen},
        {"map_settings_sq", {T, T}, mapSettings},
        {"delete", {T, T}, clearAll},
        {"waypoint_sq", {T, T}, waypointPin},
        {"nearby_sq", {T, T}, nearby},
        {"instruments_sq", {T, T}, instruments},
        {"time_sq", {T, T}, timeButton},
        {"weather_sq", {T, T}, weatherButton},
        {"settings_sq", {T, T}, settings},
        {"activity_sq", {T, T}, activity},
        {"hsi", {B, B}, hsi},
        {"vor", {B, B}, vor},
        {"adf", {B, B}, adf},
        {"speed", {B, B}, speed},
        {"alt", {B, B}, alt},
        {"airfield_o", {B, B}, airfield},
        {"thesettings", {B, B}, theSettings},
        {"3D_tab", {B, B}, threeD},
        {"navplan", {B, B}, navplan},
        {"message", {B, B}, message},
        {"earth", {B, B}, earth},
        {"otherproducts", {B, B}, otherProducts},
        {"ScreenLock", {kNotepadSize, kNotepadSize}, screenLock},
        {"ScreenErase", {kNotepadSize, kNotepadSize}, screenErase},
        {"previous", {kNotepadSize, kNotepadSize}, previousPage},
        {"next", {kNotepadSize, kNotepadSize}, nextPage},
        {"otherproduct_desktop", kProductSize, productDesktop},
        {"otherproduct_logbook", kProductSize, productLogbook},
    };
    return all;
}
