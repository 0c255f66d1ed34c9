#include "tools/map_artwork/SymbolArtwork.h"

#include "platform/graphics/CGContext.h"
#include "tools/map_artwork/AircraftSideViewArtwork.h"
#include "tools/map_artwork/AircraftSymbolArtwork.h"
#include "tools/map_artwork/ArtworkBitmap.h"
#include "tools/map_artwork/ObstacleArtwork.h"
#include "tools/map_artwork/OverlayArtwork.h"
#include "tools/map_artwork/SymbolPen.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

// Symbols are drawn at twice the point size of the map: 20 points, 40 pixels.
constexpr int kSymbolSide = 40;
constexpr CGFloat kCentre = kSymbolSide / 2.0;
// Whole pattern cells: the map repeats the picture.
constexpr int kPatternSide = 32;
constexpr CGFloat kPi = 3.14159265358979323846;

constexpr Ink kAerodromeInk{0.45, 0.05, 0.5};
constexpr Ink kUserInk{0.85, 0, 0};
constexpr Ink kFixInk{0, 0.15, 0.6};
constexpr Ink kSignificantInk{0.9, 0, 0.7};
constexpr Ink kNavaidInk{0.8, 0.35, 0};
constexpr Ink kMarkInk{0.25, 0.3, 0.55};
constexpr Ink kTerrainInk{0.45, 0.28, 0.1};
constexpr Ink kPlaceInk{0.1, 0.1, 0.1};
// Weather stations by weather state: no report, good, marginal, poor.
constexpr Ink kNoWeatherInk{0.45, 0.45, 0.45};
constexpr Ink kGoodWeatherInk{0.1, 0.65, 0.15};
constexpr Ink kMarginalWeatherInk{0.9, 0.65, 0};
constexpr Ink kPoorWeatherInk{0.85, 0.15, 0.05};
constexpr Ink kLogbookInk{0, 0.25, 0.5};
constexpr Ink kAddInk{0.1, 0.6, 0.15};

// ---- path helpers (y up, the symbol's centre at kCentre, kCentre) --------------

void addCircle(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius)
{
    CGContextAddEllipseInRect(c, CGRectMake(x - radius, y - radius, 2 * radius, 2 * radius));
}

void addPolygon(CGContextRef c, std::initializer_list<std::pair<CGFloat, CGFloat>> points)
{
    bool first = true;
    for (const auto& [x, y] : points) {
        if (first)
            CGContextMoveToPoint(c, x, y);
        else
            CGContextAddLineToPoint(c, x, y);
        first = false;
    }
    CGContextClosePath(c);
}

void addLine(CGContextRef c, CGFloat x0, CGFloat y0, CGFloat x1, CGFloat y1)
{
    CGContextMoveToPoint(c, x0, y0);
    CGContextAddLineToPoint(c, x1, y1);
}

// A hexagon with flat top and bottom: corners at 0, 60, … 300 degrees.
void addHexagon(CGContextRef c, CGFloat radius)
{
    for (int k = 0; k < 6; ++k) {
        const CGFloat angle = k * kPi / 3;
        const CGFloat x = kCentre + radius * std::cos(angle), y = kCentre + radius * std::sin(angle);
        if (k == 0)
            CGContextMoveToPoint(c, x, y);
        else
            CGContextAddLineToPoint(c, x, y);
    }
    CGContextClosePath(c);
}

void centreDot(Pen& pen, CGFloat radius)
{
    addCircle(pen.context(), kCentre, kCentre, radius);
    pen.fill();
}

void ring(Pen& pen, CGFloat radius, CGFloat width)
{
    addCircle(pen.context(), kCentre, kCentre, radius);
    pen.stroke(width);
}

// Dots along a circle, as radio beacons are charted.
void dottedRing(Pen& pen, CGFloat radius, int dots, CGFloat dotRadius)
{
    for (int k = 0; k < dots; ++k) {
        const CGFloat angle = 2 * kPi * k / dots;
        addCircle(pen.context(), kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle), dotRadius);
    }
    pen.fill(1.2);
}

// Filled blades on three alternate sides of the navaid hexagon.
void hexagonBlades(Pen& pen, CGFloat radius, CGFloat depth)
{
    const CGFloat apothem = radius * std::cos(kPi / 6), half = radius / 2;
    CGContextRef c = pen.context();
    for (const CGFloat normal : {90.0, 210.0, 330.0}) {
        const CGFloat a = normal * kPi / 180;
        const CGFloat nx = std::cos(a), ny = std::sin(a), tx = -ny, ty = nx;
        const CGFloat inner = apothem, outer = apothem + depth;
        addPolygon(c, {{kCentre + nx * inner + tx * half, kCentre + ny * inner + ty * half},
                       {kCentre + nx * outer + tx * half, kCentre + ny * outer + ty * half},
                       {kCentre + nx * outer - tx * half, kCentre + ny * outer - ty * half},
                       {kCentre + nx * inner - tx * half, kCentre + ny * inner - ty * half}});
    }
    pen.fill();
}

// The aerodrome ring with four short ticks on its diagonals.
void aerodromeRing(Pen& pen)
{
    constexpr CGFloat radius = 10.5;
    ring(pen, radius, 3);
    for (int k = 0; k < 4; ++k) {
        const CGFloat angle = kPi / 4 + k * kPi / 2;
        const CGFloat cx = std::cos(angle), cy = std::sin(angle);
        addLine(pen.context(), kCentre + cx * radius, kCentre + cy * radius, kCentre + cx * (radius + 5),
                kCentre + cy * (radius + 5));
    }
    pen.stroke(2.5);
}

// ---- the symbols ------------------------------------------------------------

void userWaypoint(Pen& pen)
{
    ring(pen, 8, 2.5);
    centreDot(pen, 2.5);
}

void reportingPoint(Pen& pen)
{
    addPolygon(pen.context(), {{20, 31}, {10.5, 14.5}, {29.5, 14.5}});
    pen.fill();
}

void significantPoint(Pen& pen)
{
    addPolygon(pen.context(), {{20, 31}, {10.5, 14.5}, {29.5, 14.5}});
    pen.stroke(2.5);
    addCircle(pen.context(), 20, 20, 2.2);
    pen.fill();
}

void heliport(Pen& pen)
{
    ring(pen, 13, 2.5);
    CGContextRef c = pen.context();
    addLine(c, 15.5, 13, 15.5, 27);
    addLine(c, 24.5, 13, 24.5, 27);
    addLine(c, 15.5, 20, 24.5, 20);
    pen.stroke(3);
}

void seaplaneBase(Pen& pen)
{
    ring(pen, 13, 2.5);
    CGContextRef c = pen.context();
    addLine(c, 20, 11.5, 20, 27);
    addLine(c, 16, 24, 24, 24);
    pen.stroke(2.2);
    // The anchor's arms, a lower arc.
    CGContextAddArc(c, 20, 18.5, 6.5, kPi * 1.12, kPi * 1.88, 0);
    pen.stroke(2.2);
    addCircle(c, 20, 28.5, 1.8);
    pen.stroke(1.5);
}

void microlightField(Pen& pen)
{
    ring(pen, 13, 2.5);
    CGContextRef c = pen.context();
    addPolygon(c, {{20, 27}, {12, 16}, {28, 16}});
    pen.stroke(2);
    addLine(c, 20, 16, 20, 11.5);
    pen.stroke(2);
}

void gliderField(Pen& pen)
{
    ring(pen, 13, 2.5);
    CGContextRef c = pen.context();
    CGContextMoveToPoint(c, 9.5, 21.5);
    CGContextAddLineToPoint(c, 20, 19.5);
    CGContextAddLineToPoint(c, 30.5, 21.5);
    pen.stroke(2.5);
    addLine(c, 20, 25.5, 20, 12);
    addLine(c, 16.5, 13, 23.5, 13);
    pen.stroke(2);
}

void dme(Pen& pen)
{
    CGContextAddRect(pen.context(), CGRectMake(10, 10, 20, 20));
    pen.stroke(2.5);
    centreDot(pen, 2);
}

void ndb(Pen& pen)
{
    dottedRing(pen, 13.5, 16, 1.2);
    dottedRing(pen, 9.5, 11, 1.2);
    dottedRing(pen, 5.5, 7, 1.1);
    centreDot(pen, 2.3);
}

void vor(Pen& pen)
{
    addHexagon(pen.context(), 11);
    pen.stroke(2.5);
    centreDot(pen, 2);
}

void ndbDme(Pen& pen)
{
    CGContextAddRect(pen.context(), CGRectMake(5.5, 5.5, 29, 29));
    pen.stroke(2.5);
    dottedRing(pen, 10, 14, 1.1);
    dottedRing(pen, 6, 8, 1.1);
    centreDot(pen, 2);
}

void vorDme(Pen& pen)
{
    CGContextAddRect(pen.context(), CGRectMake(6, 8, 28, 24));
    pen.stroke(2.5);
    addHexagon(pen.context(), 9.5);
    pen.stroke(2);
    centreDot(pen, 1.8);
}

void tacan(Pen& pen)
{
    addHexagon(pen.context(), 9);
    pen.stroke(2);
    hexagonBlades(pen, 9, 4.5);
}

void vortac(Pen& pen)
{
    addHexagon(pen.context(), 9);
    pen.stroke(2);
    hexagonBlades(pen, 9, 4.5);
    centreDot(pen, 2);
}

void holdingOrObstacleMark(Pen& pen)
{
    addPolygon(pen.context(), {{20, 28}, {12, 20}, {20, 12}, {28, 20}});
    pen.stroke(2.2);
    centreDot(pen, 1.8);
}

void mountain(Pen& pen)
{
    addPolygon(pen.context(), {{20, 29}, {12, 14}, {28, 14}});
    pen.fill();
}

void populatedPlace(Pen& pen)
{
    ring(pen, 6, 2.2);
    centreDot(pen, 2.2);
}

// The runway bar points north; the map turns the picture to the runway's direction.
void aerodromeWithRunway(Pen& pen)
{
    aerodromeRing(pen);
    CGContextAddRect(pen.context(), CGRectMake(17.5, 3.5, 5, 33));
    pen.fill();
}

void aerodromeWithoutRunway(Pen& pen)
{
    aerodromeRing(pen);
    centreDot(pen, 4);
}

// The symbol of the light list cells: a logbook.
void logbook(Pen& pen)
{
    CGContextRef c = pen.context();
    CGContextAddRect(c, CGRectMake(11, 7, 18, 26));
    pen.stroke(2.5);
    addLine(c, 15, 7, 15, 33);
    addLine(c, 18.5, 25, 25.5, 25);
    addLine(c, 18.5, 20, 25.5, 20);
    addLine(c, 18.5, 15, 25.5, 15);
    pen.stroke(1.8);
}

// The "add" rows of the lists: a plus in a ring.
void addRow(Pen& pen)
{
    CGContextRef c = pen.context();
    addCircle(c, kCentre, kCentre, 14);
    pen.stroke(3);
    addLine(c, kCentre - 7, kCentre, kCentre + 7, kCentre);
    addLine(c, kCentre, kCentre - 7, kCentre, kCentre + 7);
    pen.stroke(4);
}

// Each symbol is written at the screen's two scales: "name.png" at 20 pixels
// and "name@2x.png" at 40.
// A weather station without a report: an open ring.
void weatherStationWithoutReport(Pen& pen) { ring(pen, 8, 2.5); }

// A weather station with a report: a disc in the colour of its state.
void weatherStation(Pen& pen) { centreDot(pen, 9); }

struct Symbol {
    const char* name;
    Ink ink;
    void (*draw)(Pen&);
};

const Symbol kSymbols[] = {
    {"waypoint_r", kUserInk, userWaypoint},
    {"fix_b", kFixInk, reportingPoint},
    {"heliport", kAerodromeInk, heliport},
    {"seaplane_base", kAerodromeInk, seaplaneBase},
    {"ulmfield", kAerodromeInk, microlightField},
    {"gliderfield", kAerodromeInk, gliderField},
    {"waypoint_p", kSignificantInk, significantPoint},
    {"dme_o", kNavaidInk, dme},
    {"ndb_o", kNavaidInk, ndb},
    {"vor_o", kNavaidInk, vor},
    {"ndbdme_o", kNavaidInk, ndbDme},
    {"vordme_o", kNavaidInk, vorDme},
    {"tacan_o", kNavaidInk, tacan},
    {"vortac_o", kNavaidInk, vortac},
    {"fix_dis", kMarkInk, holdingOrObstacleMark},
    {"mount", kTerrainInk, mountain},
    {"populated_place", kPlaceInk, populatedPlace},
    {"airport", kAerodromeInk, aerodromeWithRunway},
    {"airport_no_rw", kAerodromeInk, aerodromeWithoutRunway},
    {"logs", kLogbookInk, logbook},
    {"plusgreen", kAddInk, addRow},
    {"meteo_d", kNoWeatherInk, weatherStationWithoutReport},
    {"meteo_v", kGoodWeatherInk, weatherStation},
    {"meteo_m", kMarginalWeatherInk, weatherStation},
    {"meteo_i", kPoorWeatherInk, weatherStation},
};

constexpr const char* kPlaceholderFile = "placeholder_pattern.png";

CGImageRef renderSymbol(const Symbol& symbol, int scale)
{
    const int side = kSymbolSide * scale / 2;
    CGContextRef context = newArtworkBitmap(side, side);
    if (!context)
        return nullptr;
    CGContextScaleCTM(context, scale / 2.0, scale / 2.0);
    CGContextSetLineJoin(context, kCGLineJoinRound);
    CGContextSetLineCap(context, kCGLineCapRound);
    Pen pen(context, symbol.ink);
    for (const bool halo : {true, false}) {
        pen.setHalo(halo);
        symbol.draw(pen);
    }
    return finishArtworkBitmap(context);
}

// A quiet two-tone checker, opaque, four cells to the picture.
CGImageRef renderPlaceholder()
{
    CGContextRef context = newArtworkBitmap(kPatternSide, kPatternSide);
    if (!context)
        return nullptr;
    constexpr CGFloat cell = kPatternSide / 2.0;
    CGContextSetRGBFillColor(context, 0.92, 0.92, 0.92, 1);
    CGContextFillRect(context, CGRectMake(0, 0, kPatternSide, kPatternSide));
    CGContextSetRGBFillColor(context, 0.85, 0.85, 0.85, 1);
    CGContextFillRect(context, CGRectMake(0, 0, cell, cell));
    CGContextFillRect(context, CGRectMake(cell, cell, cell, cell));
    return finishArtworkBitmap(context);
}

} // namespace

std::vector<std::string> SymbolArtwork::fileNames()
{
    std::vector<std::string> names;
    for (const Symbol& symbol : kSymbols) {
        names.push_back(std::string(symbol.name) + "@2x.png");
        names.push_back(std::string(symbol.name) + ".png");
    }
    names.emplace_back(kPlaceholderFile);
    for (const std::string& name : ObstacleArtwork::fileNames())
        names.push_back(name);
    for (const std::string& name : OverlayArtwork::fileNames())
        names.push_back(name);
    for (const std::string& name : AircraftSymbolArtwork::fileNames())
        names.push_back(name);
    for (const std::string& name : AircraftSideViewArtwork::fileNames())
        names.push_back(name);
    return names;
}

CGImageRef SymbolArtwork::render(const std::string& fileName)
{
    if (fileName == kPlaceholderFile)
        return renderPlaceholder();
    for (const Symbol& symbol : kSymbols) {
        if (fileName == std::string(symbol.name) + "@2x.png")
            return renderSymbol(symbol, 2);
        if (fileName == std::string(symbol.name) + ".png")
            return renderSymbol(symbol, 1);
    }
    if (CGImageRef overlay = OverlayArtwork::render(fileName))
        return overlay;
    if (CGImageRef aircraft = AircraftSymbolArtwork::render(fileName))
        return aircraft;
    if (CGImageRef side = AircraftSideViewArtwork::render(fileName))
        return side;
    return ObstacleArtwork::render(fileName);
}

bool SymbolArtwork::writeAll(const std::string& folder, std::string* failedFile)
{
    for (const std::string& name : fileNames()) {
        // Written beside the file and renamed into place: a failed run leaves
        // the committed picture whole.
        const std::string path = folder + "/" + name, temporary = path + ".tmp";
        CGImageRef image = render(name);
        const bool written = image && CGImageWritePNG(image, temporary) && std::rename(temporary.c_str(), path.c_str()) == 0;
        CGImageRelease(image);
        if (!written) {
            std::remove(temporary.c_str());
            if (failedFile)
                *failedFile = name;
            return false;
        }
    }
    return true;
}
