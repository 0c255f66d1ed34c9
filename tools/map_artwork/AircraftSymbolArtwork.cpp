#include "tools/map_artwork/AircraftSymbolArtwork.h"

#include "platform/graphics/CGContext.h"
#include "tools/map_artwork/ArtworkBitmap.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr CGFloat kAxis = AircraftSymbolArtwork::kSide / 2.0;
constexpr CGFloat kPi = 3.14159265358979323846;

// One piece of a silhouette, y up, nose towards the top: a polygon of
// points given as (offset right of the vertical axis, height), drawn with
// its mirror image, or a disc on the axis.
struct Piece {
    std::vector<CGPoint> points;
    CGFloat discY = 0, discRadius = 0;
    CGFloat discWidth = 0;  // an ellipse when not 0: its full width; the radius is half its height
};

Piece polygon(std::vector<CGPoint> points) { return {std::move(points)}; }
Piece disc(CGFloat y, CGFloat radius, CGFloat width = 0) { return {{}, y, radius, width}; }

// The pieces are painted one by one: overlapping outlines of opposite turn
// would cancel each other in one path.
void paint(CGContextRef c, const std::vector<Piece>& pieces, bool rim)
{
    const auto finish = [c, rim] {
        CGContextDrawPath(c, rim ? kCGPathFillStroke : kCGPathFill);
    };
    for (const Piece& piece : pieces) {
        if (piece.discRadius > 0) {
            const CGFloat width = piece.discWidth > 0 ? piece.discWidth : 2 * piece.discRadius;
            CGContextAddEllipseInRect(
                c, CGRectMake(kAxis - width / 2, piece.discY - piece.discRadius, width, 2 * piece.discRadius));
            finish();
            continue;
        }
        for (const CGFloat side : {1.0, -1.0}) {
            for (std::size_t k = 0; k < piece.points.size(); ++k) {
                const CGFloat x = kAxis + side * piece.points[k].x, y = piece.points[k].y;
                if (k == 0)
                    CGContextMoveToPoint(c, x, y);
                else
                    CGContextAddLineToPoint(c, x, y);
            }
            CGContextClosePath(c);
            finish();
        }
    }
}

// A high-wing light aircraft: propeller, fuselage, straight wing, tailplane.
std::vector<Piece> lightAircraft()
{
    return {
        polygon({{0, 113}, {14, 113}, {16, 111.5}, {14, 110}, {0, 110}}),
        polygon({{0, 111}, {3, 110}, {6, 106}, {7, 100}, {7, 78}, {5, 50}, {3, 24}, {0, 22}}),
        polygon({{0, 87}, {50, 87}, {53, 85}, {53, 75}, {50, 73}, {0, 73}}),
        polygon({{0, 33}, {19, 33}, {22, 31}, {22, 23}, {19, 21}, {0, 21}}),
    };
}

// A helicopter: the two-bladed rotor across the cabin, the tail boom and
// its stabiliser.
std::vector<Piece> helicopter()
{
    constexpr CGFloat centreY = 70, half = 52, width = 3;
    const CGFloat d = half / std::sqrt(2.0), n = width / std::sqrt(2.0);
    return {
        disc(centreY, 23, 28),
        // One blade from lower left to upper right; its mirror crosses it.
        polygon({{-d - n, centreY - d + n}, {d - n, centreY + d + n}, {d + n, centreY + d - n}, {-d + n, centreY - d - n}}),
        polygon({{0, 52}, {3.5, 52}, {2.5, 14}, {0, 12}}),
        polygon({{0, 28}, {14, 28}, {14, 22}, {0, 22}}),
    };
}

// A glider: slender fuselage, long straight wings, T-tail.
std::vector<Piece> glider()
{
    return {
        polygon({{0, 113}, {3, 112}, {5, 106}, {5, 96}, {3.5, 80}, {2, 30}, {2, 16}, {0, 16}}),
        polygon({{0, 85}, {20, 85}, {53, 83}, {53, 77}, {20, 74}, {0, 74}}),
        polygon({{0, 24}, {15, 23}, {16.5, 20.5}, {15, 18}, {0, 17}}),
    };
}

// A jet airliner: pointed nose, swept wings with their engines, swept tailplane.
std::vector<Piece> jet()
{
    return {
        polygon({{0, 113}, {3, 110}, {6, 102}, {7, 92}, {7, 30}, {5, 18}, {0, 14}}),
        polygon({{0, 82}, {7, 82}, {52, 52}, {52, 46}, {7, 58}, {0, 58}}),
        polygon({{21, 78}, {27, 78}, {27, 62}, {21, 62}}),
        polygon({{0, 34}, {6, 32}, {26, 18}, {26, 13}, {6, 20}, {0, 20}}),
    };
}

constexpr CGFloat kBalloonY = 60, kBalloonRadius = 51;

// A hot-air balloon from above: the round envelope.
std::vector<Piece> balloonEnvelope() { return {disc(kBalloonY, kBalloonRadius)}; }

// Its coloured gores between white seams round the crown, one seam on the
// vertical so that the picture mirrors.
std::vector<Piece> balloonGores()
{
    constexpr int kGores = 12;
    constexpr CGFloat seam = 1.5, inner = 11, outer = kBalloonRadius;
    std::vector<Piece> pieces {disc(kBalloonY, 7)};
    // The gores right of the vertical; the mirror draws the others.
    for (int k = 0; k < kGores / 2; ++k) {
        const CGFloat from = kPi / 2 - 2 * kPi * (k + 1) / kGores, to = kPi / 2 - 2 * kPi * k / kGores;
        std::vector<CGPoint> points;
        // Each edge runs parallel to its seam's middle line, half a seam away.
        const auto edge = [&](CGFloat angle, CGFloat radius, CGFloat toward) {
            const CGFloat a = angle + toward * std::asin(seam / radius);
            return CGPointMake(radius * std::cos(a), kBalloonY + radius * std::sin(a));
        };
        constexpr int kSteps = 8;
        for (int s = 0; s <= kSteps; ++s) {
            const CGFloat a = from + (to - from) * s / kSteps;
            const CGFloat trimmed = s == 0 ? 1 : (s == kSteps ? -1 : 0);
            points.push_back(edge(a, outer, trimmed));
        }
        points.push_back(edge(to, inner, -1));
        points.push_back(edge(from, inner, 1));
        pieces.push_back(polygon(std::move(points)));
    }
    return pieces;
}

struct Set {
    const char* name;
    std::vector<Piece> (*outline)();
    std::vector<Piece> (*shape)();  // the outline itself when null
};

const Set kSets[] = {
    {"ACFT", lightAircraft, nullptr}, {"HELO", helicopter, nullptr}, {"GLD", glider, nullptr},
    {"HAB", balloonEnvelope, balloonGores}, {"JET", jet, nullptr},
};

// The mask is the outline widened by the rim; the shape is filled as it is.
CGImageRef renderSet(const Set& set, bool mask)
{
    constexpr int side = AircraftSymbolArtwork::kSide;
    CGContextRef c = newArtworkBitmap(side, side);
    if (!c)
        return nullptr;
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, 2 * AircraftSymbolArtwork::kRim);
    if (mask)
        paint(c, set.outline(), true);
    else
        paint(c, set.shape ? set.shape() : set.outline(), false);
    return finishArtworkBitmap(c);
}

std::string maskFile(const Set& set) { return std::string(set.name) + "_MASK@2x.png"; }
std::string shapeFile(const Set& set) { return std::string(set.name) + "@2x.png"; }

}  // namespace

std::vector<std::string> AircraftSymbolArtwork::fileNames()
{
    std::vector<std::string> names;
    for (const Set& set : kSets) {
        names.push_back(maskFile(set));
        names.push_back(shapeFile(set));
    }
    return names;
}

CGImageRef AircraftSymbolArtwork::render(const std::string& fileName)
{
    for (const Set& set : kSets) {
        if (fileName == maskFile(set))
            return renderSet(set, true);
        if (fileName == shapeFile(set))
            return renderSet(set, false);
    }
    return nullptr;
}
