#include "tools/map_artwork/AircraftSideViewArtwork.h"

#include "platform/graphics/CGContext.h"
#include "tools/map_artwork/ArtworkBitmap.h"

#include <vector>

namespace {

// One piece of a side view in units of the 1x picture, y up, nose right: a
// polygon, or an ellipse in a box.
struct Piece {
    std::vector<CGPoint> points;
    CGRect ellipse = CGRectZero;
};

Piece polygon(std::vector<CGPoint> points) { return {std::move(points), CGRectZero}; }
Piece ellipse(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return {{}, CGRectMake(x, y, width, height)}; }
Piece box(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return polygon({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

// High wing, propeller, fixed gear.
std::vector<Piece> lightAircraft()
{
    return {polygon({{4, 14}, {12, 12}, {50, 11}, {57, 13}, {59, 16}, {56, 19}, {44, 20}, {22, 19}, {12, 17}, {9, 25}, {4, 25}}),
            box(26, 20, 18, 2.5), box(59, 10, 1.5, 12), ellipse(44, 6, 5, 5), ellipse(20, 7, 4, 4)};
}

// Cabin, tail boom, main rotor, skids.
std::vector<Piece> helicopter()
{
    return {ellipse(26, 8, 28, 15), polygon({{4, 16}, {28, 14}, {28, 19}, {10, 19}, {6, 25}, {4, 25}}),
            box(35, 22, 2, 4), box(12, 26, 48, 1.5), box(24, 5, 30, 1.5)};
}

// Slim fuselage, canopy, tall fin.
std::vector<Piece> glider()
{
    return {polygon({{3, 15}, {20, 14}, {50, 13}, {58, 14.5}, {60, 16}, {57, 18}, {48, 19}, {20, 17}, {9, 17}, {6, 27}, {3, 27}}),
            ellipse(42, 16, 12, 5)};
}

// Envelope, burner frame and basket.
std::vector<Piece> balloon()
{
    return {ellipse(19, 10, 26, 20), polygon({{24, 11}, {40, 11}, {35, 8}, {29, 8}}), box(28, 2.5, 8, 5.5)};
}

// Pointed nose, swept fin, engine by the tail.
std::vector<Piece> jet()
{
    return {polygon({{3, 15}, {10, 13}, {52, 12}, {61, 15}, {52, 18}, {14, 18}, {8, 28}, {3, 28}}),
            ellipse(14, 17, 14, 5), polygon({{26, 13}, {40, 13}, {30, 9}, {24, 9}})};
}

struct Set {
    const char* name;
    std::vector<Piece> (*pieces)();
};

const Set kSets[] = {{"ACFT", lightAircraft}, {"HELO", helicopter}, {"GLD", glider}, {"HAB", balloon}, {"JET", jet}};

void addPiece(CGContextRef c, const Piece& piece)
{
    if (piece.points.empty()) {
        CGContextAddEllipseInRect(c, piece.ellipse);
        return;
    }
    for (std::size_t k = 0; k < piece.points.size(); ++k) {
        if (k == 0)
            CGContextMoveToPoint(c, piece.points[k].x, piece.points[k].y);
        else
            CGContextAddLineToPoint(c, piece.points[k].x, piece.points[k].y);
    }
    CGContextClosePath(c);
}

// The white rim first under every piece, then the dark fill over all of
// them, so that pieces meet without a rim between them.
CGImageRef renderSet(const Set& set, int scale)
{
    CGContextRef c = newArtworkBitmap(AircraftSideViewArtwork::kWidth * scale, AircraftSideViewArtwork::kHeight * scale);
    if (!c)
        return nullptr;
    CGContextScaleCTM(c, scale, scale);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, 2);
    for (const Piece& piece : set.pieces()) {
        addPiece(c, piece);
        CGContextStrokePath(c);
    }
    CGContextSetRGBFillColor(c, 0.12, 0.12, 0.14, 1);
    for (const Piece& piece : set.pieces()) {
        addPiece(c, piece);
        CGContextFillPath(c);
    }
    return finishArtworkBitmap(c);
}

std::string fileName(const Set& set, int scale) { return std::string(set.name) + (scale > 1 ? "_SIDE@2x.png" : "_SIDE.png"); }

}  // namespace

std::vector<std::string> AircraftSideViewArtwork::fileNames()
{
    std::vector<std::string> names;
    for (const Set& set : kSets)
        for (int scale : {1, 2})
            names.push_back(fileName(set, scale));
    return names;
}

CGImageRef AircraftSideViewArtwork::render(const std::string& name)
{
    for (const Set& set : kSets)
        for (int scale : {1, 2})
            if (name == fileName(set, scale))
                return renderSet(set, scale);
    return nullptr;
}
