// Writes pictures of what the drawing stand-in draws into the build folder's
// "snapshots", for a person to look at: shapes, dashes and joins, a gradient,
// a pattern and text both ways up.
#include "platform/graphics/TextDrawing.h"

#include "platform/testing/BuildFolders.h"
#include "platform/testing/TestBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

void writeSnapshot(CGContextRef c, const std::string& name)
{
    CGImageRef image = CGBitmapContextCreateImage(c);
    EXPECT_TRUE(CGImageWritePNG(image, BuildFolders::snapshots() + "/" + name));
    CGImageRelease(image);
}

void gradientRamp(void*, const CGFloat* in, CGFloat* out)
{
    out[0] = 1 - in[0];
    out[1] = 0.5;
    out[2] = in[0];
    out[3] = 1;
}

void stripeCell(void*, CGContext* cell)
{
    CGContextSetRGBFillColor(cell, 0.2, 0.6, 0.2, 1);
    CGContextFillRect(cell, CGRectMake(0, 0, 6, 12));
}

TEST(GraphicsSnapshotTest, WritesThePictures)
{
    TestBitmap bitmap(320, 240);
    CGContextRef c = bitmap.context();
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 320, 240));

    // Shapes, y up: the triangle points up and sits at the bottom left.
    CGContextSetRGBFillColor(c, 0.9, 0.2, 0.1, 1);
    CGContextMoveToPoint(c, 10, 10);
    CGContextAddLineToPoint(c, 90, 10);
    CGContextAddLineToPoint(c, 50, 80);
    CGContextClosePath(c);
    CGContextFillPath(c);
    CGContextSetRGBStrokeColor(c, 0.1, 0.2, 0.8, 1);
    CGContextSetLineWidth(c, 6);
    for (const CGLineJoin join : {kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel}) {
        const CGFloat x = 110 + 40 * join;
        CGContextSetLineJoin(c, join);
        CGContextMoveToPoint(c, x, 15);
        CGContextAddLineToPoint(c, x + 15, 70);
        CGContextAddLineToPoint(c, x + 30, 15);
        CGContextStrokePath(c);
    }
    const CGFloat dash[] = {12, 6, 3, 6};
    CGContextSetLineDash(c, 0, dash, 4);
    CGContextSetLineWidth(c, 3);
    CGContextStrokeEllipseInRect(c, CGRectMake(240, 10, 70, 70));
    CGContextSetLineDash(c, 0, nullptr, 0);

    // A gradient from red at the bottom to blue at the top, inside a rounded shape.
    CGContextSaveGState(c);
    CGContextAddEllipseInRect(c, CGRectMake(10, 100, 120, 60));
    CGContextClip(c);
    const CGFunctionCallbacks callbacks = {0, gradientRamp, nullptr};
    CGFunctionRef function = CGFunctionCreate(nullptr, 1, nullptr, 4, nullptr, &callbacks);
    CGShadingRef shading = CGShadingCreateAxial(nullptr, {0, 100}, {0, 160}, function, false, false);
    CGContextDrawShading(c, shading);
    CGShadingRelease(shading);
    CGFunctionRelease(function);
    CGContextRestoreGState(c);

    // Stripes from a pattern.
    const CGPatternCallbacks patternCallbacks = {0, stripeCell, nullptr};
    CGPatternRef pattern = CGPatternCreate(nullptr, CGRectMake(0, 0, 12, 12), CGAffineTransformIdentity, 12, 12,
                                           kCGPatternTilingConstantSpacing, true, &patternCallbacks);
    CGContextSetFillPattern(c, pattern, nullptr);
    CGPatternRelease(pattern);
    CGContextFillRect(c, CGRectMake(150, 100, 160, 60));

    // Text: mirrored in y-up space as on the device, upright once flipped.
    CTFontRef font = CTFontCreateWithName("Helvetica", 16);
    CTFontRef bold = CTFontCreateWithName("Helvetica-Bold", 16);
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    drawTextInRect(c, "y up: mirrored", font, CGRectMake(10, 170, 150, 22), kTextLineBreakClip, kTextAlignmentLeft);
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, 0, 240);
    CGContextScaleCTM(c, 1, -1);
    drawTextInRect(c, "Pelindor: flipped, upright", bold, CGRectMake(10, 2, 300, 22), kTextLineBreakClip,
                   kTextAlignmentLeft);
    CGContextSetRGBStrokeColor(c, 1, 1, 1, 1);
    CGContextSetLineWidth(c, 1);
    CGContextSetTextDrawingMode(c, kCGTextFillStroke);
    drawTextInRect(c, "outlined", bold, CGRectMake(170, 40, 140, 22), kTextLineBreakClip, kTextAlignmentCenter);
    CGContextRestoreGState(c);
    CTFontRelease(font);
    CTFontRelease(bold);

    writeSnapshot(c, "graphics.png");
    EXPECT_TRUE(std::filesystem::exists(BuildFolders::snapshots() + "/graphics.png"));
}

} // namespace
