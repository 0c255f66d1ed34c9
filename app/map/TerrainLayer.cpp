/*
 * Draws a terrain profile box that renews itself on a timer. The factory method builds the layer,
 * sets its look, then starts the timer; each tick has the graph sample again and marks the layer
 * for redrawing. Drawing asks the graph for a path, outlines it, fills its inside with a fading
 * white, and then puts the dashed altitude line, the aircraft and two texts on top. The graph
 * works in y-down coordinates, so both drawing passes turn the context over first.
 */
#include "app/map/TerrainLayer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIStringDrawing.h"

namespace {

// The fill fades from this alpha at the top to 0.5 less at the bottom.
constexpr double kFillAlphaTop = 0.7, kFillAlphaFall = 0.5;

}  // namespace

Ref<TerrainLayer> TerrainLayer::TerrainLayerWithHeight(double height, double width, SensorsManager& sensors,
                                                       ElevationManager* manager)
{
    Ref<TerrainLayer> layer(new TerrainLayer(sensors, manager));
    layer->setupComposite(height, width);
    layer->setDrawnBackgroundColor(UIColor::colorWithWhite(0.0, 0.45));
    layer->setFrameColor(UIColor::colorWithWhite(1.0, 0.95));
    layer->setAnchorPoint(CGPointMake(0, 1));
    // Last, because it starts the timer and asks for the first drawing, which should find the size
    // and colours in place.
    layer->setup();
    return layer;
}

TerrainLayer::TerrainLayer(SensorsManager& sensors, ElevationManager* manager)
    : graph_(makeRef<ElevationGraph>(sensors, manager))
{
}

TerrainLayer::~TerrainLayer()
{
    // The timer's callback holds a bare pointer to this layer, so it must be stopped before the
    // layer goes.
    if (refreshTimer_)
        refreshTimer_->invalidate();
}

void TerrainLayer::setup()
{
    // Capturing a Ref here instead would let the running timer keep the layer alive, and the
    // destructor that stops the timer would never run.
    refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(kRefreshInterval, true, [this](NSTimer*) { refresh(nullptr); });
    // The first sample is taken now; otherwise the box would wait a full interval for its data.
    refresh(nullptr);
}

void TerrainLayer::refresh(NSObject*)
{
    graph_->refresh();
    setNeedsDisplay();
}

void TerrainLayer::drawContent(CGContextRef context)
{
    const CGRect box = bounds();
    // The path is owned here and is released once both uses are done.
    CGPathRef path = graph_->newTerrainPathForRect(box);
    CGContextSaveGState(context);
    // Turns y over within the box: at height 200, a graph y of 30 lands at 170.
    CGContextTranslateCTM(context, 0, box.size.height);
    CGContextScaleCTM(context, 1, -1);
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 0.95);
    CGContextSetLineWidth(context, 1.5);
    CGContextAddPath(context, path);
    CGContextStrokePath(context);
    if (!CGPathIsEmpty(path)) {
        // Stroking used up the context's current path, so it is added again to serve as the clip.
        CGContextAddPath(context, path);
        CGContextClip(context);
        drawGradient(context);
    }
    // Drops the clip and the flip together. drawPlaneAndScale() relies on this, as it makes its
    // own flip and draws outside the terrain.
    CGContextRestoreGState(context);
    CGPathRelease(path);

    CGContextSaveGState(context);
    drawPlaneAndScale(context);
    CGContextRestoreGState(context);
}

// The axial gradient from the top edge to the bottom one, a line of points
// at a time.
void TerrainLayer::drawGradient(CGContextRef context)
{
    const CGRect box = bounds();
    // Rounded up so that a fractional height still gets its last strip: 199.5 points take 200
    // rows.
    const int rows = static_cast<int>(std::ceil(box.size.height));
    for (int y = 0; y < rows; ++y) {
        // Taken at the middle of the strip. At height 200 the alpha runs from 0.69875 in the first
        // row to 0.20125 in the last.
        const double t = (y + 0.5) / box.size.height;
        CGContextSetRGBFillColor(context, 1, 1, 1, kFillAlphaTop - kFillAlphaFall * t);
        CGContextFillRect(context, CGRectMake(0, y, box.size.width, 1));
    }
}

void TerrainLayer::drawPlaneAndScale(CGContextRef context)
{
    const CGRect box = bounds();
    const double w = box.size.width, h = box.size.height;
    // Starts at zero because the dashed line uses it even when no aircraft image comes back.
    CGPoint position {};
    Ref<UIImage> aircraft = graph_->aircraftImageForRect(box, &position);
    // The layer kit draws bottom-up: the graph's y-down positions turn over here.
    CGContextTranslateCTM(context, 0, h);
    CGContextScaleCTM(context, 1, -1);
    CGContextSetRGBStrokeColor(context, 1, 1, 1, 1);
    CGContextSetLineWidth(context, 1);
    const CGFloat dashes[] = {2, 2};
    CGContextSetLineDash(context, 0, dashes, 2);
    CGContextMoveToPoint(context, 0, position.y);
    CGContextAddLineToPoint(context, w, position.y);
    CGContextStrokePath(context);
    // Back to solid lines.
    CGContextSetLineDash(context, 0, nullptr, 0);

    // The image and string calls below take no context; they draw into the current one, so this
    // push needs its matching pop.
    UIGraphicsPushContext(context);
    if (aircraft) {
        const double scale = contentsScale() > 0 ? contentsScale() : 1;
        // One image pixel covers one layer pixel: an image 45 pixels wide on a layer of scale 2 is
        // drawn 22 points wide, the fraction dropped.
        const double iw = std::trunc(aircraft->size().width * aircraft->scale() / scale);
        const double ih = std::trunc(aircraft->size().height * aircraft->scale() / scale);
        aircraft->drawInRect(CGRectMake(position.x - iw / 2, position.y - ih / 2, iw, ih));
    }
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    Ref<UIFont> font = UIFont::boldSystemFontOfSize(15);
    // Both texts end 5 points short of the right edge: at width 200 they span 95 to 195.
    UIStringDrawing::drawInRect(graph_->getMaxElevation(), CGRectMake(w - 105, h - 20, 100, 25), font.get(),
                                NSLineBreakByTruncatingTail, NSTextAlignmentRight);
    UIStringDrawing::drawInRect(graph_->getRange(), CGRectMake(w - 105, 0, 100, 25), font.get(),
                                NSLineBreakByTruncatingTail, NSTextAlignmentRight);
    UIGraphicsPopContext();
}
