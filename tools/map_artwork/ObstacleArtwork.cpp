/*
 * Draws the map's obstacle symbols from a table that pairs each base name with an ink and a
 * drawing function. render() finds the entry and scale for a file name, and renderPicture() sets
 * up a bitmap scaled to the 48-unit square and runs the drawing function twice, first with the
 * halo on and then with it off. The drawing functions add paths to the context behind the pen and
 * let the pen paint them; lit symbols draw their unlit form first and add rays with a second pen.
 */
#include "tools/map_artwork/ObstacleArtwork.h"

#include "platform/graphics/CGContext.h"
#include "tools/map_artwork/ArtworkBitmap.h"
#include "tools/map_artwork/SymbolPen.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Drawn on a 48-unit square, y up, the foot of the obstacle near the bottom.
constexpr CGFloat kUnits = 48;
constexpr CGFloat kPi = 3.14159265358979323846;

constexpr Ink kObstacleInk{0.12, 0.12, 0.45};
// Obstacles above 152 m are charted apart, in red.
constexpr Ink kTallInk{0.8, 0.05, 0.05};
constexpr Ink kLightInk{0.95, 0.6, 0};

// Only adds to the current path; nothing shows until a pen strokes or fills it. Each call starts a
// new subpath, so several outlines can be gathered for one painting.
void addPolyline(CGContextRef c, std::initializer_list<std::pair<CGFloat, CGFloat>> points, bool closed)
{
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first)
            CGContextMoveToPoint(c, x, y);
        else
            CGContextAddLineToPoint(c, x, y);
        first = false;
    }
    if (closed)
        CGContextClosePath(c);
}

void dot(Pen& pen, CGFloat x, CGFloat y, CGFloat radius)
{
    CGContextAddEllipseInRect(pen.context(), CGRectMake(x - radius, y - radius, 2 * radius, 2 * radius));
    pen.fill(2);
}

// The charted obstacle: a narrow peak over a dot at its foot.
void peak(Pen& pen, CGFloat x, CGFloat height, CGFloat halfWidth)
{
    // For the plain obstacle (x 24, height 26, half width 8) this runs (16, 8), (24, 34), (32, 8).
    // The lit variants place their rays at the apex, 8 + height, so a changed height has to be
    // followed there.
    addPolyline(pen.context(), {{x - halfWidth, 8}, {x, 8 + height}, {x + halfWidth, 8}}, false);
    pen.stroke(3);
    dot(pen, x, 8, 2.5);
}

// Short rays around a light at (x, y).
void rays(Pen& pen, CGFloat x, CGFloat y)
{
    // The angles all point upwards, which keeps the rays off the symbol below. For a light at (24,
    // 34) the middle ray runs from (24, 37.5) to (24, 40.5).
    for (const CGFloat degrees : {30.0, 90.0, 150.0}) {
        const CGFloat a = degrees * kPi / 180;
        CGContextMoveToPoint(pen.context(), x + 3.5 * std::cos(a), y + 3.5 * std::sin(a));
        CGContextAddLineToPoint(pen.context(), x + 6.5 * std::cos(a), y + 6.5 * std::sin(a));
    }
    pen.stroke(2.2);
}

// The second pen goes unused in unlit symbols and is there so that they fit the table's function
// type. Lit symbols dereference it and must not be given null.
void obstacle(Pen& pen, Pen*) { peak(pen, 24, 26, 8); }
void obstacles(Pen& pen, Pen*)
{
    peak(pen, 16, 24, 7);
    peak(pen, 32, 18, 6);
}
void litObstacle(Pen& pen, Pen* light)
{
    obstacle(pen, nullptr);
    rays(*light, 24, 34);
}
void litObstacles(Pen& pen, Pen* light)
{
    obstacles(pen, nullptr);
    // Only the taller left peak, whose apex is 8 + 24 = 32, carries the light.
    rays(*light, 16, 32);
}
void tallObstacle(Pen& pen, Pen*) { peak(pen, 24, 28, 10); }
void litTallObstacle(Pen& pen, Pen* light)
{
    tallObstacle(pen, nullptr);
    rays(*light, 24, 36);
}

void chimney(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    addPolyline(c, {{19, 6}, {21.5, 32}, {26.5, 32}, {29, 6}}, true);
    pen.fill();
    // Two overlapping puffs of smoke, drifting right from just above the chimney's top at 32.
    CGContextAddEllipseInRect(c, CGRectMake(24, 34, 8, 5));
    CGContextAddEllipseInRect(c, CGRectMake(29, 37, 7, 4.5));
    pen.fill(2);
}

void church(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    addPolyline(c, {{12, 6}, {12, 22}, {24, 30}, {36, 22}, {36, 6}}, true);
    pen.stroke(2.5);
    // The cross stands on the gable's apex at (24, 30).
    CGContextMoveToPoint(c, 24, 30);
    CGContextAddLineToPoint(c, 24, 43);
    CGContextMoveToPoint(c, 19.5, 38);
    CGContextAddLineToPoint(c, 28.5, 38);
    pen.stroke(2.5);
}

void factory(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    // Three saw-tooth roofs, each 8 units wide and rising from 22 to 28, then a stack up to 38,
    // all in one closed outline.
    addPolyline(c, {{7, 6}, {7, 22}, {15, 28}, {15, 22}, {23, 28}, {23, 22}, {31, 28}, {31, 22}, {33, 22}, {33, 38},
                    {38, 38}, {38, 6}},
                true);
    pen.fill();
}

void mountains(Pen& pen, Pen*)
{
    addPolyline(pen.context(), {{5, 8}, {18, 32}, {25, 20}, {31, 28}, {43, 8}}, true);
    pen.fill();
}

void powerSupport(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    // The pylon's legs, its waist and the two cross-arms that carry the lines.
    addPolyline(c, {{14, 6}, {21, 30}, {24, 42}, {27, 30}, {34, 6}}, false);
    CGContextMoveToPoint(c, 10, 30);
    CGContextAddLineToPoint(c, 38, 30);
    CGContextMoveToPoint(c, 14, 37);
    CGContextAddLineToPoint(c, 34, 37);
    // The lower brace ends on the legs: at height 18, halfway from 6 to 30, the left leg is at 14
    // + 3.5 = 17.5.
    CGContextMoveToPoint(c, 17.5, 18);
    CGContextAddLineToPoint(c, 30.5, 18);
    pen.stroke(2.5);
}

void tank(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    // The walls run between the middles of the two ellipses, 7 + 5 = 12 and 28 + 5 = 33, where
    // these are widest, so the sides meet them without a step.
    addPolyline(c, {{11, 12}, {11, 33}, {37, 33}, {37, 12}}, false);
    pen.stroke(2.5);
    CGContextAddEllipseInRect(c, CGRectMake(11, 28, 26, 10));
    CGContextAddEllipseInRect(c, CGRectMake(11, 7, 26, 10));
    pen.stroke(2.5);
}

void tower(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    addPolyline(c, {{17, 6}, {24, 33}, {31, 6}}, false);
    CGContextMoveToPoint(c, 20, 19);
    CGContextAddLineToPoint(c, 28, 19);
    pen.stroke(2.5);
    dot(pen, 24, 34, 3);
}

void litTower(Pen& pen, Pen* light)
{
    tower(pen, nullptr);
    rays(*light, 24, 34);
}

void windTurbine(Pen& pen, Pen*)
{
    CGContextRef c = pen.context();
    CGContextMoveToPoint(c, 24, 6);
    CGContextAddLineToPoint(c, 24, 24);
    pen.stroke(3);
    for (const CGFloat degrees : {90.0, 210.0, 330.0}) {
        // Each blade is a thin triangle with a base 4 units wide across its direction and its tip
        // 11 from the hub. At 90 degrees that is (22, 24), (24, 35), (26, 24).
        const CGFloat a = degrees * kPi / 180, side = a + kPi / 2;
        addPolyline(c, {{24 + 2 * std::cos(side), 24 + 2 * std::sin(side)}, {24 + 11 * std::cos(a), 24 + 11 * std::sin(a)},
                        {24 - 2 * std::cos(side), 24 - 2 * std::sin(side)}},
                    true);
    }
    pen.fill(2);
    dot(pen, 24, 24, 2.5);
}

void litWindTurbine(Pen& pen, Pen* light)
{
    windTurbine(pen, nullptr);
    // The light sits on the tip of the upright blade, 24 + 11 = 35.
    rays(*light, 24, 35);
}

struct Picture {
    const char* name;
    Ink ink;
    // Draws with the obstacle's pen and, for lights, the light's pen.
    void (*draw)(Pen& pen, Pen* light);
};

// Names carry no extension or scale; fileNames() and render() both append these, and have to do so
// alike for every listed name to be found.
const Picture kPictures[] = {
    {"00_300ftLightedObstacle", kObstacleInk, litObstacle},
    {"01_300ftLightedObstacles", kObstacleInk, litObstacles},
    {"02_300ftObstacle", kObstacleInk, obstacle},
    {"03_300ftObstacles", kObstacleInk, obstacles},
    {"04_500ftLightedObstacle", kTallInk, litTallObstacle},
    {"05_500ftObstacle", kTallInk, tallObstacle},
    {"06_Chimney", kObstacleInk, chimney},
    {"07_Church", kObstacleInk, church},
    {"08_Factory", kObstacleInk, factory},
    {"09_Mountains", kObstacleInk, mountains},
    {"10_PowerSupport", kObstacleInk, powerSupport},
    {"11_Tank", kObstacleInk, tank},
    {"12_Tower", kObstacleInk, tower},
    {"13_TowerLighted", kObstacleInk, litTower},
    {"14_WindTurbine", kObstacleInk, windTurbine},
    {"15_WindTurbineLighted", kObstacleInk, litWindTurbine},
};

CGImageRef renderPicture(const Picture& picture, int scale)
{
    const int side = ObstacleArtwork::kSide * scale;
    CGContextRef context = newArtworkBitmap(side, side);
    if (!context)
        return nullptr;
    // The unit count is floating point, so the division keeps its fraction; the drawing functions
    // can then use the same coordinates at both scales.
    CGContextScaleCTM(context, side / kUnits, side / kUnits);
    CGContextSetLineJoin(context, kCGLineJoinRound);
    CGContextSetLineCap(context, kCGLineCapRound);
    Pen pen(context, picture.ink), light(context, kLightInk);
    // The whole symbol goes through the halo pass before the second pass begins, so whatever the
    // second pass paints lies over all halos, those of the light included. Both pens must be
    // switched together.
    for (const bool halo : {true, false}) {
        pen.setHalo(halo);
        light.setHalo(halo);
        picture.draw(pen, &light);
    }
    return finishArtworkBitmap(context);
}

}  // namespace

std::vector<std::string> ObstacleArtwork::fileNames()
{
    std::vector<std::string> names;
    for (const Picture& picture : kPictures) {
        names.push_back(std::string(picture.name) + ".png");
        names.push_back(std::string(picture.name) + "@2x.png");
    }
    return names;
}

// Gives null for an unknown name and also when no bitmap could be made. A picture that is returned
// was newly created and has to be released by the caller.
CGImageRef ObstacleArtwork::render(const std::string& fileName)
{
    for (const Picture& picture : kPictures) {
        if (fileName == std::string(picture.name) + ".png")
            return renderPicture(picture, 1);
        if (fileName == std::string(picture.name) + "@2x.png")
            return renderPicture(picture, 2);
    }
    return nullptr;
}
