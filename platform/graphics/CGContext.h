#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/ClipStack.h"
#include "platform/graphics/CGColorSpace.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/CGPattern.h"
#include "platform/graphics/CGShading.h"
#include "platform/graphics/PixelLayout.h"
#include "platform/posix/ZeroedMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

enum CGLineJoin { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };
enum CGLineCap { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };
enum CGInterpolationQuality {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};
enum CGTextDrawingMode {
    kCGTextFill = 0,
    kCGTextStroke = 1,
    kCGTextFillStroke = 2,
    kCGTextInvisible = 3,
};
// The platform's blend-mode numbers; modes without a Cairo operator draw normally.
enum CGBlendMode {
    kCGBlendModeNormal = 0,
    kCGBlendModeMultiply = 1,
    kCGBlendModeScreen = 2,
    kCGBlendModeOverlay = 3,
    kCGBlendModeDarken = 4,
    kCGBlendModeLighten = 5,
    kCGBlendModeColorDodge = 6,
    kCGBlendModeColorBurn = 7,
    kCGBlendModeSoftLight = 8,
    kCGBlendModeHardLight = 9,
    kCGBlendModeDifference = 10,
    kCGBlendModeExclusion = 11,
    kCGBlendModeHue = 12,
    kCGBlendModeSaturation = 13,
    kCGBlendModeColor = 14,
    kCGBlendModeLuminosity = 15,
    kCGBlendModeClear = 16,
    kCGBlendModeCopy = 17,
    kCGBlendModeSourceIn = 18,
    kCGBlendModeSourceOut = 19,
    kCGBlendModeSourceAtop = 20,
    kCGBlendModeDestinationOver = 21,
    kCGBlendModeDestinationIn = 22,
    kCGBlendModeDestinationOut = 23,
    kCGBlendModeDestinationAtop = 24,
    kCGBlendModeXOR = 25,
    kCGBlendModePlusDarker = 26,
    kCGBlendModePlusLighter = 27,
};
using CGBitmapInfo = uint32_t;
enum : uint32_t {
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapByteOrderDefault = 0,
    kCGBitmapByteOrder32Little = 2 << 12,
    kCGBitmapByteOrder32Big = 4 << 12,
    kCGBitmapByteOrderMask = 0x7000,
};

// A drawing context over a Cairo ARGB32 image surface. User space starts as
// the platform's bitmap space: origin at the lower left, y up, one unit a
// pixel; memory row 0 is the top row. Callers that draw top-down (views)
// flip the CTM themselves.
//
// The pixel memory has the layout the caller asked for. When that is not
// Cairo's own, Cairo draws into a copy and the two are brought level lazily:
// the memory when someone reads it (CGBitmapContextGetData), the copy before
// the next drawing after the memory was handed out. An image made from such
// a context shares the copy until the context draws again, which then goes
// on over a copy of its own.
class CGContext : public NSObject {
public:
    struct Paint {
        CGFloat rgba[4] = {0, 0, 0, 1};
        Ref<CGPattern> pattern;
    };
    struct State {
        Paint fill, stroke;
        CGFloat lineWidth = 1;
        CGLineJoin lineJoin = kCGLineJoinMiter;
        CGLineCap lineCap = kCGLineCapButt;
        CGFloat miterLimit = 10;
        std::vector<CGFloat> dashes;
        CGFloat dashPhase = 0;
        CGAffineTransform textMatrix = CGAffineTransformIdentity;
        CGTextDrawingMode textDrawingMode = kCGTextFill;
        CGInterpolationQuality interpolationQuality = kCGInterpolationDefault;
        bool allowsAntialiasing = true;
        bool shouldAntialias = true;
        CGBlendMode blendMode = kCGBlendModeNormal;
    };

    // Null for sizes that are zero, too large for Cairo, or whose memory size
    // overflows, for a row stride below width × 4 and for layouts other than
    // 8-bit premultiplied RGBA in either alpha position. Memory the caller
    // says is clear is not read before the first drawing.
    static CGContext* createBitmap(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, CGBitmapInfo info, bool memoryClear = false);
    ~CGContext() override;

    // The Cairo context, ready for drawing; the memory is then out of date.
    cairo_t* cairo();
    // The pixel memory, brought level with the drawing; the caller may write it.
    void* data();
    // A copy of the current picture.
    CGImageRef makeImage();

    State& state() { return state_; }
    void saveState();
    void restoreState();
    const CGAffineTransform& baseTransform() const { return base_; }
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }

    // Clip to a rectangle of user space, or to the current path.
    void clipToRect(CGRect rect);
    void clipToPath(bool evenOdd);
    // Sets the paint, line and antialiasing state on Cairo for the next fill or stroke.
    void prepareFill();
    void prepareStroke();
    // The Cairo filter for image and pattern sampling.
    int filter() const;

private:
    CGContext() = default;
    void applyPaint(const Paint& paint);
    void applyCommon();
    // Brings the separate copy level with the memory, or the surface over
    // the memory up to date.
    void levelSurface();
    // Moves the drawing off the surface an image shares.
    void detach();

    cairo_t* cairo_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    uint8_t* memory_ = nullptr;
    // The memory when the context made it itself.
    ZeroedMemory ownMemory_;
    PixelLayout layout_{};
    bool separateCopy_ = false;
    // The separate copy is still as Cairo made it: all clear.
    bool copyClear_ = false;
    // An image made from the separate copy holds it too.
    bool shared_ = false;
    bool memoryBehind_ = false;
    bool surfaceBehind_ = false;
    std::size_t width_ = 0, height_ = 0, bytesPerRow_ = 0;
    CGAffineTransform base_ = CGAffineTransformIdentity;
    State state_;
    std::vector<State> saved_;
    ClipStack clips_;
};

using CGContextRef = CGContext*;

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo info);
// The stand-in's own: CGBitmapContextCreate over memory the caller has just
// zeroed, which the context takes as clear instead of reading the whole
// picture from it before the first drawing.
CGContextRef createBitmapContextOverClearMemory(void* data, std::size_t width, std::size_t height,
                                                std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                                CGColorSpaceRef space, CGBitmapInfo info);
void* CGBitmapContextGetData(CGContextRef c);
std::size_t CGBitmapContextGetWidth(CGContextRef c);
std::size_t CGBitmapContextGetHeight(CGContextRef c);
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef c);
CGImageRef CGBitmapContextCreateImage(CGContextRef c);
CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef c);
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform transform);
CGAffineTransform CGContextGetTextMatrix(CGContextRef c);

void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join);
void CGContextSetLineCap(CGContextRef c, CGLineCap cap);
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit);
void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, std::size_t count);
void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
// The pattern spaces are accepted for the calls' sake: patterns are always coloured.
void CGContextSetFillColorSpace(CGContextRef c, CGColorSpaceRef space);
void CGContextSetStrokeColorSpace(CGContextRef c, CGColorSpaceRef space);
void CGContextSetFillPattern(CGContextRef c, CGPatternRef pattern, const CGFloat* components);
void CGContextSetStrokePattern(CGContextRef c, CGPatternRef pattern, const CGFloat* components);
void CGContextSetAllowsAntialiasing(CGContextRef c, bool allows);
void CGContextSetShouldAntialias(CGContextRef c, bool should);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c);
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);

void CGContextBeginPath(CGContextRef c);
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y);
void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise);
void CGContextAddRect(CGContextRef c, CGRect rect);
void CGContextAddEllipseInRect(CGContextRef c, CGRect rect);
void CGContextAddPath(CGContextRef c, CGPathRef path);
void CGContextClosePath(CGContextRef c);

void CGContextFillPath(CGContextRef c);
void CGContextEOFillPath(CGContextRef c);
void CGContextStrokePath(CGContextRef c);
void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode);
void CGContextFillRect(CGContextRef c, CGRect rect);
void CGContextStrokeRect(CGContextRef c, CGRect rect);
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect);
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect);
// Makes the rectangle transparent black.
void CGContextClearRect(CGContextRef c, CGRect rect);
void CGContextClip(CGContextRef c);
void CGContextEOClip(CGContextRef c);
void CGContextClipToRect(CGContextRef c, CGRect rect);

// Row 0 of the image goes to the rectangle's max-y edge: upright in y-up space.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
void CGContextDrawShading(CGContextRef c, CGShadingRef shading);
