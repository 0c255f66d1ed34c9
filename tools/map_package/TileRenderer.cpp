/*
 * Paints map tiles into in-memory bitmaps with CoreGraphics calls. A Canvas owns one tile's pixels
 * and converts degrees to canvas units; free functions draw the layers through it, from water and
 * clipped land to lines, places and the warning label. Layers cover one another, so their order is
 * fixed. A plain tile gets shaded relief as its land, an inset gets height bands, a ring and a
 * second canvas of the same tile for its mask. Features and relief are only read, so each call
 * starts from a fresh canvas.
 */
#include "tools/map_package/TileRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGObject.h"
#include "platform/graphics/CTFont.h"
#include "platform/graphics/TextDrawing.h"

namespace {

constexpr int kSize = TileGrid::kTileSize;

// Lets unique_ptr give back the reference that a Create function returned, on early exits too.
struct Released {
    void operator()(const NSObject* object) const { cgRelease(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Released>;

// A 512 x 512 RGBA bitmap in y-up space, one unit a pixel, and the mapping of
// the tile's degrees onto it.
class Canvas {
public:
    // The context draws straight into pixels_, so that vector must keep its size and storage for
    // as long as the context exists.
    explicit Canvas(const TileGrid::Tile& tile) : pixels_(kSize * kSize * 4), box_(tile.box())
    {
        Owned<CGColorSpace> space(CGColorSpaceCreateDeviceRGB());
        context_.reset(CGBitmapContextCreate(pixels_.data(), kSize, kSize, 8, kSize * 4, space.get(),
                                             kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big));
    }
    CGContext* context() const { return context_.get(); }
    // One scale serves both axes because tiles are square in degrees. On a code 4 tile starting at
    // 8.25 it is 2048 pixels a degree, so longitude 8.375 lands at x = 256.
    CGPoint at(GeoPoint p) const
    {
        const double scale = kSize / (box_.east - box_.west);
        return {(p.lon - box_.west) * scale, (p.lat - box_.south) * scale};
    }
    double pixelsPerDegree() const { return kSize / (box_.east - box_.west); }
    const GeoBox& box() const { return box_; }
    // Only adds a subpath. The caller begins the path and then strokes it or clips to it, which
    // lets many lines share one call.
    void addLine(const GeoLine& line, bool close) const
    {
        for (size_t i = 0; i < line.size(); ++i) {
            const CGPoint p = at(line[i]);
            if (i == 0)
                CGContextMoveToPoint(context(), p.x, p.y);
            else
                CGContextAddLineToPoint(context(), p.x, p.y);
        }
        if (close && !line.empty())
            CGContextClosePath(context());
    }
    // Draws RGBA rows (the top row first) over the whole canvas.
    void drawPixels(const std::vector<uint8_t>& rgba) const
    {
        // The bitmap context needs a writable buffer, and the argument is const.
        std::vector<uint8_t> copy = rgba;
        Owned<CGColorSpace> space(CGColorSpaceCreateDeviceRGB());
        Owned<CGContext> source(CGBitmapContextCreate(copy.data(), kSize, kSize, 8, kSize * 4, space.get(),
                                                      kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Big));
        Owned<CGImage> image(CGBitmapContextCreateImage(source.get()));
        CGContextDrawImage(context(), CGRectMake(0, 0, kSize, kSize), image.get());
    }
    std::vector<uint8_t> pixels()
    {
        CGBitmapContextGetData(context());
        // Returns a copy, so the canvas can go away or be drawn on further.
        return pixels_;
    }

private:
    std::vector<uint8_t> pixels_;
    GeoBox box_;
    // Declared after pixels_ and therefore destroyed before it, so the context does not outlive
    // its memory.
    Owned<CGContext> context_;
};

// Text drawn in y-down space with a white halo, its top left at the point
// (y-up canvas units).
void drawLabel(CGContext* c, const std::string& text, CGFloat size, CGPoint topLeft, const CGFloat rgb[3])
{
    Owned<CTFont> font(CTFontCreateWithName("Helvetica", size));
    const CGSize extent = textLineSize(text, font.get());
    // Saved because the flip, the line width, the colours and the text mode below must not reach
    // later drawing.
    CGContextSaveGState(c);
    // These two steps put the origin at the top left with y running down. The point is converted
    // to match: a top at y = 20 becomes 492.
    CGContextTranslateCTM(c, 0, kSize);
    CGContextScaleCTM(c, 1, -1);
    const CGRect rect = CGRectMake(topLeft.x, kSize - topLeft.y, extent.width + 2, extent.height + 2);
    // The halo is stroked first and the letters filled over it; the other way round, the inner
    // half of the stroke would cover them.
    CGContextSetTextDrawingMode(c, kCGTextStroke);
    CGContextSetLineWidth(c, 3);
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 0.85);
    drawTextInRect(c, text, font.get(), rect, kTextLineBreakClip, kTextAlignmentLeft);
    CGContextSetTextDrawingMode(c, kCGTextFill);
    CGContextSetRGBFillColor(c, rgb[0], rgb[1], rgb[2], 1);
    drawTextInRect(c, text, font.get(), rect, kTextLineBreakClip, kTextAlignmentLeft);
    CGContextRestoreGState(c);
}

// A pale box in the lower left corner with the text on it. Callers draw it last so that no other
// layer hides it.
void drawNotForNavigation(CGContext* c)
{
    CGContextSetRGBFillColor(c, 1, 1, 1, 0.7);
    CGContextFillRect(c, CGRectMake(4, 4, 150, 17));
    static const CGFloat red[3] = {0.8, 0.05, 0.05};
    drawLabel(c, "NOT FOR NAVIGATION", 11, {8, 20}, red);
}

// The land rings as one even-odd clip.
void clipToLand(const Canvas& canvas, const MapFeatures& features)
{
    // The clip stays in force until the graphics state is restored, so callers wrap this in a save
    // and restore.
    CGContextBeginPath(canvas.context());
    for (const GeoLine& ring : features.land)
        canvas.addLine(ring, true);
    // By the even-odd rule, a ring inside another one cuts a hole, such as a lake.
    CGContextEOClip(canvas.context());
}

void drawLines(const Canvas& canvas, const MapFeatures& features, int code)
{
    CGContext* c = canvas.context();
    CGContextSetLineJoin(c, kCGLineJoinRound);
    CGContextSetLineCap(c, kCGLineCapRound);
    // All coastlines go into one path and are stroked once, so where lines overlap the colour is
    // not laid on twice.
    CGContextBeginPath(c);
    for (const GeoLine& line : features.coastlines)
        canvas.addLine(line, false);
    CGContextSetRGBStrokeColor(c, 0.12, 0.35, 0.6, 1);
    CGContextSetLineWidth(c, 1.2);
    CGContextStrokePath(c);

    // Borders: a pale band under a dashed purple line, as charts draw them.
    const CGFloat width = code >= 16 ? 1.5 : 2.5;
    CGContextBeginPath(c);
    for (const GeoLine& line : features.borders)
        canvas.addLine(line, false);
    CGContextSetRGBStrokeColor(c, 0.75, 0.55, 0.8, 0.45);
    CGContextSetLineWidth(c, width * 3);
    CGContextStrokePath(c);
    // Stroking uses up the current path, so the borders are added again for the second pass.
    CGContextBeginPath(c);
    for (const GeoLine& line : features.borders)
        canvas.addLine(line, false);
    // In proportion to the line: a width of 2.5 gives dashes of 12.5 and gaps of 6.25.
    const CGFloat dashes[] = {width * 5, width * 2.5};
    CGContextSetLineDash(c, 0, dashes, 2);
    CGContextSetRGBStrokeColor(c, 0.45, 0.1, 0.5, 1);
    CGContextSetLineWidth(c, width);
    CGContextStrokePath(c);
    // Back to solid lines; otherwise the label halos and the inset's ring would come out dashed.
    CGContextSetLineDash(c, 0, nullptr, 0);
}

void drawPlaces(const Canvas& canvas, const MapFeatures& features, long threshold)
{
    CGContext* c = canvas.context();
    // Places just outside the tile still draw the part of their label that reaches in.
    const double margin = 160 / canvas.pixelsPerDegree();
    const GeoBox& box = canvas.box();
    // Labels run to the right of their dot, so the west side reaches out the full 160 pixels and
    // the others only 40. A place beyond the west edge can thus still show the end of its name.
    const GeoBox reach{box.west - margin, box.south - margin / 4, box.east + margin / 4, box.north + margin / 4};
    static const CGFloat black[3] = {0.1, 0.1, 0.1};
    for (const Place& place : features.places) {
        if (place.population < threshold || !reach.contains(place.where.lon, place.where.lat))
            continue;
        const CGPoint p = canvas.at(place.where);
        // A city of 240000 gets a radius of 4.5 and 14 point text, a town of 26000 gets 3.5 and
        // 12.
        const CGFloat radius = place.population >= 100000 ? 4.5 : place.population >= 20000 ? 3.5 : 2.5;
        // A white disc one pixel larger goes under the dot, as a rim against dark ground.
        CGContextSetRGBFillColor(c, 1, 1, 1, 1);
        CGContextFillEllipseInRect(c, CGRectMake(p.x - radius - 1, p.y - radius - 1, 2 * radius + 2, 2 * radius + 2));
        CGContextSetRGBFillColor(c, 0.1, 0.1, 0.1, 1);
        CGContextFillEllipseInRect(c, CGRectMake(p.x - radius, p.y - radius, 2 * radius, 2 * radius));
        const CGFloat size = place.population >= 100000 ? 14 : place.population >= 20000 ? 12 : 11;
        // Starts 3 pixels right of the dot, with the top 0.6 of the text size above its centre, so
        // the name stands roughly level with it.
        drawLabel(c, place.name, size, {p.x + radius + 3, p.y + size * 0.6}, black);
    }
}

}  // namespace

// The smallest population shown at a level. Of the synthetic places, code 64 shows only Portmare,
// code 16 adds Calanque and Ostrelle, code 4 adds Vallorbe and Montaval, and finer levels show
// them all.
long TileRenderer::populationThreshold(int code)
{
    if (code >= 64)
        return 100000;
    if (code >= 16)
        return 20000;
    if (code >= 4)
        return 5000;
    return 0;
}

std::vector<uint8_t> TileRenderer::render(const TileGrid::Tile& tile) const
{
    Canvas canvas(tile);
    CGContext* c = canvas.context();
    // Water covers the whole tile first; the land is then painted over it.
    CGContextSetRGBFillColor(c, 0.64, 0.79, 0.89, 1);
    CGContextFillRect(c, CGRectMake(0, 0, kSize, kSize));
    // The clip must end before the lines are drawn, or the coast would lose the half of its stroke
    // that lies over water.
    CGContextSaveGState(c);
    clipToLand(canvas, features_);
    canvas.drawPixels(relief_.shade(canvas.box(), kSize));
    CGContextRestoreGState(c);
    drawLines(canvas, features_, tile.code);
    drawPlaces(canvas, features_, populationThreshold(tile.code));
    drawNotForNavigation(c);
    return canvas.pixels();
}

TileRenderer::Picture TileRenderer::renderInset(const TileGrid::Tile& tile, const Inset& inset) const
{
    Canvas canvas(tile);
    CGContext* c = canvas.context();
    const GeoBox& box = canvas.box();
    // Height bands 250 m apart in alternating tints, a darker line where the band changes.
    std::vector<uint8_t> bands(static_cast<size_t>(kSize) * kSize * 4);
    // Heights every other pixel, blended between: the contours stay smooth.
    const double step = (box.east - box.west) / kSize;
    // 257 for the 512 pixel tile. Samples run from 0 to 257, since the band grid reaches x = 512,
    // which reads samples 256 and 257.
    constexpr int kHalf = kSize / 2 + 1;
    std::vector<double> heights(static_cast<size_t>(kHalf + 1) * (kHalf + 1));
    for (int j = 0; j <= kHalf; ++j)
        for (int i = 0; i <= kHalf; ++i)
            heights[static_cast<size_t>(j) * (kHalf + 1) + i] =
                relief_.height(box.west + (2 * i + 0.5) * step, box.north - (2 * j + 0.5) * step);
    // One column and one row more than the picture, so that the last pixels also have a right and
    // a lower neighbour to compare with.
    std::vector<int> band(static_cast<size_t>(kSize + 1) * (kSize + 1));
    for (int y = 0; y <= kSize; ++y) {
        for (int x = 0; x <= kSize; ++x) {
            const int i = x / 2, j = y / 2;
            // Either 0 or 0.5: even pixels take a sample as it is, odd ones the middle between
            // two.
            const double u = (x % 2) / 2.0, v = (y % 2) / 2.0;
            auto h = [&](int di, int dj) { return heights[static_cast<size_t>(j + dj) * (kHalf + 1) + i + di]; };
            const double top = h(0, 0) + u * (h(1, 0) - h(0, 0));
            const double bottom = h(0, 1) + u * (h(1, 1) - h(0, 1));
            // Rounded down so that heights below zero get a band of their own: -10 m is band -1,
            // 620 m is band 2.
            band[static_cast<size_t>(y) * (kSize + 1) + x] = static_cast<int>(std::floor((top + v * (bottom - top)) / 250));
        }
    }
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Only the right and lower neighbours are compared, which keeps the contour on one
            // side of the change instead of doubling it.
            const int here = band[static_cast<size_t>(y) * (kSize + 1) + x];
            const bool edge = here != band[static_cast<size_t>(y) * (kSize + 1) + x + 1] ||
                              here != band[static_cast<size_t>(y + 1) * (kSize + 1) + x];
            // The tint is complete at band 12, which begins at 3000 m.
            const double t = std::clamp(here / 12.0, 0.0, 1.0);
            uint8_t* p = &bands[(static_cast<size_t>(y) * kSize + x) * 4];
            const double shade = (here % 2 == 0 ? 1.0 : 0.93) * (edge ? 0.6 : 1.0);
            // Band 6 away from an edge has t = 0.5 and shade 1, giving {230, 175, 145}.
            p[0] = static_cast<uint8_t>((250 - 40 * t) * shade);
            p[1] = static_cast<uint8_t>((235 - 120 * t) * shade);
            p[2] = static_cast<uint8_t>((200 - 110 * t) * shade);
            p[3] = 255;
        }
    }
    CGContextSetRGBFillColor(c, 0.55, 0.75, 0.9, 1);
    CGContextFillRect(c, CGRectMake(0, 0, kSize, kSize));
    CGContextSaveGState(c);
    clipToLand(canvas, features_);
    canvas.drawPixels(bands);
    CGContextRestoreGState(c);
    drawLines(canvas, features_, tile.code);
    drawPlaces(canvas, features_, populationThreshold(tile.code));
    const CGPoint centre = canvas.at(inset.centre);
    // The radius is in degrees, as for the centre; the same scale on both axes makes the shape a
    // circle on the canvas.
    const CGFloat radius = inset.radius * canvas.pixelsPerDegree();
    const CGRect disc = CGRectMake(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
    CGContextSetRGBStrokeColor(c, 0.6, 0.1, 0.45, 1);
    CGContextSetLineWidth(c, 3);
    // Pulled in by half the line width, so the outer edge of the ring meets the edge of the disc
    // that the mask keeps.
    CGContextStrokeEllipseInRect(c, CGRectInset(disc, 1.5, 1.5));
    drawNotForNavigation(c);
    Picture picture{canvas.pixels(), {}};

    // Built from the same tile, so the disc falls on the same pixels as in the picture.
    Canvas maskCanvas(tile);
    CGContextSetRGBFillColor(maskCanvas.context(), 0, 0, 0, 1);
    CGContextFillRect(maskCanvas.context(), CGRectMake(0, 0, kSize, kSize));
    CGContextSetRGBFillColor(maskCanvas.context(), 1, 1, 1, 1);
    CGContextFillEllipseInRect(maskCanvas.context(), disc);
    const std::vector<uint8_t> rgba = maskCanvas.pixels();
    picture.mask.resize(static_cast<size_t>(kSize) * kSize);
    // Only black and white are painted, so the red byte alone gives the grey level: 255 inside the
    // disc, 0 outside.
    for (size_t i = 0; i < picture.mask.size(); ++i)
        picture.mask[i] = rgba[i * 4];
    return picture;
}
