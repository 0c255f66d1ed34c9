/*
 * Maps the page's crop box onto the layer, corner to corner and scaled evenly by height, then
 * draws the page; the frame is stroked even when there is no page.
 */
#include "app/documents/PDFPageDraw.h"

#include <cmath>

void PDFPageDraw::drawLayerInContext(CALayer* layer, CGContextRef context)
{
    const CGRect bounds = layer->bounds();
    if (thePage_) {
        const CGRect crop = CGPDFPageGetBoxRect(thePage_.get(), kCGPDFCropBox);
        const double scale = bounds.size.height / crop.size.height;
        // A crop box of no height makes the scale infinite or NaN, and a layer of no height makes
        // it 0; such a matrix could draw nothing.
        if (std::isfinite(scale) && scale > 0) {
            CGContextSaveGState(context);
            // The layer draws top-down; the page is y up, its crop box from the layer's lower-left corner.
            CGContextTranslateCTM(context, bounds.origin.x, bounds.origin.y + bounds.size.height);
            CGContextScaleCTM(context, 1, -1);
            CGContextScaleCTM(context, scale, scale);
            CGContextTranslateCTM(context, -crop.origin.x, -crop.origin.y);
            CGContextSetInterpolationQuality(context, kCGInterpolationLow);
            CGContextDrawPDFPage(context, thePage_.get());
            CGContextRestoreGState(context);
        }
    }
    CGContextStrokeRect(context, CGRectInset(bounds, 2, 2));
}
