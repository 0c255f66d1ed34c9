/*
 * Carries out Quartz-style bitmap drawing with Cairo. Colour, line and mode setters only write
 * into state_, which is handed to Cairo when something is painted, while matrix, path and clip
 * calls act on Cairo at once. Drawing goes through cairo(), which first leaves a surface shared
 * with an image and then takes in pixels the caller may have written; data() goes the other way
 * and brings the memory up to date. Because cairo() may replace the Cairo context after an image
 * was made, its result is fetched afresh for each operation and not kept.
 */
#include "platform/graphics/CGContext.h"

#include "platform/graphics/CGObject.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Both structures list their members in the same order, a to xx, b to yx, c to xy and d to yy, so
// the values pass straight across without a transpose.
cairo_matrix_t toCairo(const CGAffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
CGAffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }

// Names the order of the bytes in memory. A little-endian 32-bit word stores its bytes reversed,
// so alpha first with kCGBitmapByteOrder32Little (0x2002) is ARGB in the word and BGRA in memory.
// The default order counts as big-endian; 16-bit orders and other alpha kinds give null.
const PixelLayout* layoutFor(CGBitmapInfo info)
{
    const uint32_t alpha = info & kCGBitmapAlphaInfoMask;
    const uint32_t order = info & kCGBitmapByteOrderMask;
    const bool little = order == kCGBitmapByteOrder32Little;
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big && !little)
        return nullptr;
    if (alpha == kCGImageAlphaPremultipliedLast)
        return little ? &PixelLayout::abgr : &PixelLayout::rgba;
    if (alpha == kCGImageAlphaPremultipliedFirst)
        return little ? &PixelLayout::bgra : &PixelLayout::argb;
    return nullptr;
}

cairo_operator_t operatorFor(CGBlendMode mode)
{
    // Indexed by the CGBlendMode number, so the order must follow the enum: entry 17 is Copy and
    // gives SOURCE, entry 26 is PlusDarker and falls back to OVER.
    static const cairo_operator_t table[] = {
        CAIRO_OPERATOR_OVER,       CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,
        CAIRO_OPERATOR_OVERLAY,    CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
        CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN, CAIRO_OPERATOR_SOFT_LIGHT,
        CAIRO_OPERATOR_HARD_LIGHT, CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
        CAIRO_OPERATOR_HSL_HUE,    CAIRO_OPERATOR_HSL_SATURATION, CAIRO_OPERATOR_HSL_COLOR,
        CAIRO_OPERATOR_HSL_LUMINOSITY, CAIRO_OPERATOR_CLEAR,   CAIRO_OPERATOR_SOURCE,
        CAIRO_OPERATOR_IN,         CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_ATOP,
        CAIRO_OPERATOR_DEST_OVER,  CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_DEST_OUT,
        CAIRO_OPERATOR_DEST_ATOP,  CAIRO_OPERATOR_XOR,         CAIRO_OPERATOR_OVER,
        CAIRO_OPERATOR_ADD,
    };
    // A negative mode turns into a huge index here and so fails the range test like one past the
    // end.
    const auto index = static_cast<std::size_t>(mode);
    return index < std::size(table) ? table[index] : CAIRO_OPERATOR_OVER;
}

// The least target pixels one image pixel spans in any direction: the
// smaller singular value of the user-to-device matrix.
double pixelsPerImagePixel(cairo_t* cairo)
{
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    // The sum is the two squared singular values added, and the determinant is their product up to
    // sign, so spread is the difference of the squares. For a scale of 2 by 0.5 the sum is 4.25,
    // the determinant 1 and the spread 3.75, which leaves 0.25 and a result of 0.5. The max calls
    // keep rounding from putting a negative number under the root.
    const double sum = m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy;
    const double determinant = m.xx * m.yy - m.xy * m.yx;
    const double spread = std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant));
    return std::sqrt(std::max(0.0, (sum - spread) / 2));
}

// The first rows of one image surface, `bytes` long each, into another.
void copyRows(cairo_surface_t* from, cairo_surface_t* to, std::size_t rows, std::size_t bytes)
{
    const auto* source = cairo_image_surface_get_data(from);
    auto* target = cairo_image_surface_get_data(to);
    // The two surfaces may pad their rows differently, so each side steps by its own stride.
    const auto sourceStride = static_cast<std::size_t>(cairo_image_surface_get_stride(from));
    const auto targetStride = static_cast<std::size_t>(cairo_image_surface_get_stride(to));
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(target + row * targetStride, source + row * sourceStride, bytes);
}

} // namespace

CGContext* CGContext::createBitmap(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, CGBitmapInfo info, bool memoryClear)
{
    const PixelLayout* layout = layoutFor(info);
    if (!layout || bitsPerComponent != 8 || width == 0 || height == 0 || width > kCGImageMaxSide ||
        height > kCGImageMaxSide)
        return nullptr;
    // Zero asks for tightly packed rows.
    if (bytesPerRow == 0)
        bytesPerRow = width * 4;
    std::size_t memorySize = 0;
    // Cairo takes the stride as an int, hence the upper bound, and the product is checked because
    // it sizes the allocation.
    if (bytesPerRow < width * 4 || bytesPerRow > INT_MAX || __builtin_mul_overflow(bytesPerRow, height, &memorySize))
        return nullptr;
    // Cairo can draw straight into the memory only if the bytes are in its own order and the
    // stride is a multiple of 4. A bitmap 3 pixels wide with 13 bytes a row therefore gets a
    // separate copy even in the native layout.
    const bool separateCopy = !(*layout == PixelLayout::native()) || bytesPerRow % 4 != 0;

    const bool ownsMemory = data == nullptr;
    ZeroedMemory ownMemory(ownsMemory ? memorySize : 0);
    auto* memory = ownsMemory ? ownMemory.data() : static_cast<uint8_t*>(data);
    // Null here means that the context's own allocation failed, since memory from the caller is
    // not null.
    if (!memory)
        return nullptr;
    cairo_surface_t* surface =
        separateCopy ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height))
                     : cairo_image_surface_create_for_data(memory, CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                           static_cast<int>(height), static_cast<int>(bytesPerRow));
    // Cairo reports failure through the status of an inert surface, not through a null pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }

    auto* context = new CGContext;
    context->surface_ = surface;
    context->cairo_ = cairo_create(surface);
    context->memory_ = memory;
    context->ownMemory_ = std::move(ownMemory);
    context->layout_ = *layout;
    context->separateCopy_ = separateCopy;
    // Memory given by the caller may hold a picture already.
    context->surfaceBehind_ = separateCopy && !ownsMemory && !memoryClear;
    // Cairo hands out new image surfaces cleared, which lets levelSurface skip the conversion
    // while the memory is clear as well.
    context->copyClear_ = separateCopy;
    context->width_ = width;
    context->height_ = height;
    context->bytesPerRow_ = bytesPerRow;
    // Turns y-up user space into Cairo's y-down rows by y' = height - y. With a height of 480 the
    // user's origin lands at device y 480, the bottom edge, and user y 480 lands on row 0.
    context->base_ = {1, 0, 0, -1, 0, static_cast<CGFloat>(height)};
    const cairo_matrix_t base = toCairo(context->base_);
    cairo_set_matrix(context->cairo_, &base);
    return cgCreated(context);
}

CGContext::~CGContext()
{
    // Members are destroyed after this body, so ownMemory_ outlives the surface that may lie over
    // it. A surface shared with an image lives on through the image's reference.
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

// Call this for anything that draws, since it does the bookkeeping as well as returning the
// pointer. Here surfaceBehind_ ends false and memoryBehind_ true, and data() does the reverse, so
// the two are never both set and one side always holds the current picture.
cairo_t* CGContext::cairo()
{
    // Detaching comes before levelling because levelling writes pixels, which would otherwise
    // change the picture of an image already made.
    if (shared_)
        detach();
    if (surfaceBehind_)
        levelSurface();
    copyClear_ = false;
    memoryBehind_ = true;
    return cairo_;
}

void CGContext::levelSurface()
{
    surfaceBehind_ = false;
    // A copy never drawn into is clear already, and so is the memory of a
    // new bitmap, the usual case: then there is nothing to bring over.
    if (copyClear_ && pixelsAreClear(memory_, bytesPerRow_, width_, height_))
        return;
    // Cairo wants a flush before its pixels are touched from outside and a mark_dirty afterwards.
    // For a surface lying over the memory these two calls are the whole job, as the pixels are the
    // same bytes.
    cairo_surface_flush(surface_);
    if (separateCopy_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS)
        convertToNative(layout_, memory_, bytesPerRow_, cairo_image_surface_get_data(surface_),
                        static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)), width_, height_);
    cairo_surface_mark_dirty(surface_);
    copyClear_ = false;
}

// Replaces both the surface and the Cairo context, so a cairo_t pointer obtained earlier must not
// be used afterwards.
void CGContext::detach()
{
    shared_ = false;
    if (cairo_surface_get_reference_count(surface_) == 1)
        return;
    // Short of memory the copy is Cairo's inert surface: drawing then does
    // nothing and no image is made, rather than changing the image made.
    cairo_surface_t* copy =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_), static_cast<int>(height_));
    if (cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface_);
        // width_ * 4 covers the pixels of a row and leaves out its padding.
        copyRows(surface_, copy, height_, width_ * 4);
        cairo_surface_mark_dirty(copy);
    }
    cairo_t* cairo = cairo_create(copy);
    // A new Cairo context starts with the identity matrix, no clip and no saved states, while
    // restoreState will later call cairo_restore on it. The old context is passed in too and so
    // must still be alive here. Colours and line settings need no carrying over, because
    // prepareFill and prepareStroke set them from state_ each time.
    clips_.replay(cairo_, cairo);
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
    cairo_ = cairo;
    surface_ = copy;
}

void* CGContext::data()
{
    // Without drawing since the last call the memory is current, so repeated calls convert
    // nothing. Reading a surface shared with an image does not alter it, so no detach is needed.
    if (memoryBehind_) {
        cairo_surface_flush(surface_);
        if (separateCopy_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS)
            convertFromNative(layout_, cairo_image_surface_get_data(surface_),
                              static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)), memory_,
                              bytesPerRow_, width_, height_);
        memoryBehind_ = false;
    }
    // The caller may write through the pointer at any later time, so the surface counts as behind
    // even if it only reads. The pointer stays the same for the context's life, but data() must be
    // called again after drawing: only then is the memory current and are new writes picked up.
    surfaceBehind_ = true;
    return memory_;
}

CGImageRef CGContext::makeImage()
{
    if (separateCopy_) {
        // The image takes the copy as it is; the context copies it only if
        // it draws again.
        if (surfaceBehind_) {
            // An earlier image still shows this surface, and levelling would overwrite its
            // picture.
            if (shared_)
                detach();
            levelSurface();
        }
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
            return nullptr;
        cairo_surface_flush(surface_);
        // From here the pixels belong to the image as well; the next cairo() call sees the flag
        // and detaches. Further images made before that share the same surface without copying.
        shared_ = true;
        return cgCreated(new CGImage(cairo_surface_reference(surface_)));
    }
    // Here the surface lies over memory that the caller may write or free, so the image needs
    // pixels of its own.
    cairo_surface_t* copy =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width_), static_cast<int>(height_));
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    // After data() the memory is the current side, so it is read directly and the surface stays
    // marked as behind for the next drawing.
    if (surfaceBehind_) {
        convertToNative(layout_, memory_, bytesPerRow_, cairo_image_surface_get_data(copy),
                        static_cast<std::size_t>(cairo_image_surface_get_stride(copy)), width_, height_);
    } else {
        cairo_surface_flush(surface_);
        copyRows(surface_, copy, height_, width_ * 4);
    }
    cairo_surface_mark_dirty(copy);
    return cgCreated(new CGImage(copy));
}

// Three stacks grow together: state_ here, the clips in clips_, and Cairo's own with its matrix
// and clip. Each must be pushed and popped once per save or they drift apart.
void CGContext::saveState()
{
    saved_.push_back(state_);
    clips_.save(cairo_);
    cairo_save(cairo_);
}

void CGContext::restoreState()
{
    // A restore without a save is ignored. Passed on to Cairo, it would put the Cairo context into
    // a lasting error state in which it draws nothing more.
    if (saved_.empty())
        return;
    state_ = std::move(saved_.back());
    saved_.pop_back();
    cairo_restore(cairo_);
    clips_.restore();
}

// The argument cairo() is evaluated before the clip is recorded, so a detach replays the earlier
// clips first and the new one is then applied to the new context.
void CGContext::clipToRect(CGRect rect) { clips_.clipToRect(cairo(), rect); }
void CGContext::clipToPath(bool evenOdd) { clips_.clipToPath(cairo(), evenOdd); }

void CGContext::applyPaint(const Paint& paint)
{
    if (!paint.pattern) {
        cairo_set_source_rgba(cairo_, paint.rgba[0], paint.rgba[1], paint.rgba[2], paint.rgba[3]);
        return;
    }
    cairo_pattern_t* source = paint.pattern->makeSource();
    // Without a source the paint becomes transparent, so that the colour or pattern of the
    // previous drawing is not used again.
    if (!source) {
        cairo_set_source_rgba(cairo_, 0, 0, 0, 0);
        return;
    }
    // Cairo's pattern matrix maps user space to the cell: user to device by
    // the CTM, device to the base space, base to the pattern's space, and its
    // y-up cell to the image's rows.
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo_, &ctm);
    // Concat applies its left side first. Take a height of 100, an untouched CTM and a pattern
    // matrix that shifts by (5, 5): user point (10, 20) goes to device (10, 80), back to base (10,
    // 20), to (5, 15) in the pattern's space and to (5, -15) after the flip. Going through the
    // base space keeps the pattern fixed to the bitmap when the CTM moves.
    CGAffineTransform toCell = CGAffineTransformConcat(fromCairo(ctm), CGAffineTransformInvert(base_));
    toCell = CGAffineTransformConcat(toCell, CGAffineTransformInvert(paint.pattern->matrix()));
    toCell = CGAffineTransformConcat(toCell, CGAffineTransformMakeScale(1, -1));
    const cairo_matrix_t matrix = toCairo(toCell);
    cairo_pattern_set_matrix(source, &matrix);
    cairo_pattern_set_filter(source, static_cast<cairo_filter_t>(filter()));
    // Cairo ties the pattern to the user space in force at this call, so the CTM read above must
    // still be the current one. It takes its own reference, and ours is dropped next.
    cairo_set_source(cairo_, source);
    cairo_pattern_destroy(source);
}

void CGContext::applyCommon()
{
    cairo_set_operator(cairo_, operatorFor(state_.blendMode));
    // Both switches must be on; either one alone turns smoothing off.
    cairo_set_antialias(cairo_, state_.allowsAntialiasing && state_.shouldAntialias ? CAIRO_ANTIALIAS_DEFAULT
                                                                                     : CAIRO_ANTIALIAS_NONE);
}

void CGContext::prepareFill()
{
    // Called for its effect, and first: it may replace cairo_, and settings made before that would
    // go to the context being thrown away.
    cairo();
    applyCommon();
    applyPaint(state_.fill);
}

void CGContext::prepareStroke()
{
    cairo();
    applyCommon();
    applyPaint(state_.stroke);
    // Cairo measures the width and the dashes in user space when the stroke is made, so both grow
    // with the CTM.
    cairo_set_line_width(cairo_, state_.lineWidth);
    cairo_set_line_join(cairo_, state_.lineJoin == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                : state_.lineJoin == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                      : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cairo_, state_.lineCap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                               : state_.lineCap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                    : CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(cairo_, state_.miterLimit);
    // An empty list has a count of 0, which tells Cairo to draw solid lines.
    cairo_set_dash(cairo_, state_.dashes.data(), static_cast<int>(state_.dashes.size()), state_.dashPhase);
}

// Returns a cairo_filter_t as an int, since the header does not include cairo.h; callers cast it
// back. Default and medium quality both give GOOD.
int CGContext::filter() const
{
    switch (state_.interpolationQuality) {
    case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
    case kCGInterpolationLow: return CAIRO_FILTER_FAST;
    case kCGInterpolationHigh: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_GOOD;
    }
}

CGContextRef CGBitmapContextCreate(void* data, std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                                   std::size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo info)
{
    // A null space passes as RGB. Grey and pattern spaces are refused because the surface always
    // holds colour pixels.
    if (space && space->model() != CGColorSpace::Model::rgb)
        return nullptr;
    return CGContext::createBitmap(data, width, height, bitsPerComponent, bytesPerRow, info);
}

// The promise of clear memory matters only with a separate copy: a picture already in the memory
// would then be missing from the drawing and overwritten by the next data(). In the native layout
// Cairo works on the memory itself and the flag changes nothing.
CGContextRef createBitmapContextOverClearMemory(void* data, std::size_t width, std::size_t height,
                                                std::size_t bitsPerComponent, std::size_t bytesPerRow,
                                                CGColorSpaceRef space, CGBitmapInfo info)
{
    if (space && space->model() != CGColorSpace::Model::rgb)
        return nullptr;
    return CGContext::createBitmap(data, width, height, bitsPerComponent, bytesPerRow, info, true);
}

void* CGBitmapContextGetData(CGContextRef c) { return c ? c->data() : nullptr; }
std::size_t CGBitmapContextGetWidth(CGContextRef c) { return c ? c->width() : 0; }
std::size_t CGBitmapContextGetHeight(CGContextRef c) { return c ? c->height() : 0; }
std::size_t CGBitmapContextGetBytesPerRow(CGContextRef c) { return c ? c->bytesPerRow() : 0; }
CGImageRef CGBitmapContextCreateImage(CGContextRef c) { return c ? c->makeImage() : nullptr; }
CGContextRef CGContextRetain(CGContextRef c) { return cgRetain(c); }
void CGContextRelease(CGContextRef c) { cgRelease(c); }

// Unlike the bitmap getters above, the functions from here on use the context without a null test.
void CGContextSaveGState(CGContextRef c) { c->saveState(); }
void CGContextRestoreGState(CGContextRef c) { c->restoreState(); }

// Matrix changes act on Cairo at once and apply to points before the transform already there. They
// pass through cairo(), so they too mark the memory as behind.
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) { cairo_translate(c->cairo(), tx, ty); }
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) { cairo_scale(c->cairo(), sx, sy); }
// A positive angle turns the x axis towards the y axis: counterclockwise on the picture in the
// initial y-up space, clockwise once the caller has flipped it.
void CGContextRotateCTM(CGContextRef c, CGFloat angle) { cairo_rotate(c->cairo(), angle); }

void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform)
{
    const cairo_matrix_t m = toCairo(transform);
    cairo_transform(c->cairo(), &m);
}

CGAffineTransform CGContextGetCTM(CGContextRef c)
{
    cairo_matrix_t m;
    cairo_get_matrix(c->cairo(), &m);
    // Cairo's matrix includes the flip to device rows, which callers must not see. At height 100 a
    // translation by (10, 20) stands in Cairo as offset (10, 80) with y negated; removing the base
    // gives back a plain (10, 20). A new context reports the identity.
    return CGAffineTransformConcat(fromCairo(m), CGAffineTransformInvert(c->baseTransform()));
}

// Kept in state_ so that it is saved and restored with the rest, as are the values of the setters
// below.
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform transform) { c->state().textMatrix = transform; }
CGAffineTransform CGContextGetTextMatrix(CGContextRef c) { return c->state().textMatrix; }

void CGContextSetLineWidth(CGContextRef c, CGFloat width) { c->state().lineWidth = width; }
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) { c->state().lineJoin = join; }
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) { c->state().lineCap = cap; }
void CGContextSetMiterLimit(CGContextRef c, CGFloat limit) { c->state().miterLimit = limit; }

void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat* lengths, std::size_t count)
{
    // Null lengths give an empty list whatever the count, which switches dashing off.
    c->state().dashes.assign(lengths, lengths ? lengths + count : lengths);
    c->state().dashPhase = phase;
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    // The null pattern matters: applyPaint looks at the pattern first and would ignore the colour
    // if an old one stayed.
    c->state().fill = {{red, green, blue, alpha}, nullptr};
}

void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    c->state().stroke = {{red, green, blue, alpha}, nullptr};
}

void CGContextSetFillColorSpace(CGContextRef, CGColorSpaceRef) {}
void CGContextSetStrokeColorSpace(CGContextRef, CGColorSpaceRef) {}

void CGContextSetFillPattern(CGContextRef c, CGPatternRef pattern, const CGFloat*)
{
    // The black is used only when the pattern is null, in which case fills come out opaque black.
    c->state().fill = {{0, 0, 0, 1}, pattern};
}

void CGContextSetStrokePattern(CGContextRef c, CGPatternRef pattern, const CGFloat*)
{
    c->state().stroke = {{0, 0, 0, 1}, pattern};
}

void CGContextSetAllowsAntialiasing(CGContextRef c, bool allows) { c->state().allowsAntialiasing = allows; }
void CGContextSetShouldAntialias(CGContextRef c, bool should) { c->state().shouldAntialias = should; }

void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality)
{
    c->state().interpolationQuality = quality;
}

CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c) { return c->state().interpolationQuality; }
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) { c->state().blendMode = mode; }
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode) { c->state().textDrawingMode = mode; }

// The path lives in Cairo, not in state_, so saving and restoring the graphics state leaves it
// alone. Points are transformed as they are added; a later change of the CTM does not move them.
void CGContextBeginPath(CGContextRef c) { cairo_new_path(c->cairo()); }
void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) { cairo_move_to(c->cairo(), x, y); }
void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) { cairo_line_to(c->cairo(), x, y); }

void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                              CGFloat y)
{
    cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                     int clockwise)
{
    // Like the platform, Cairo joins an open subpath to the arc's start with a line.
    if (clockwise)
        cairo_arc_negative(c->cairo(), x, y, radius, startAngle, endAngle);
    else
        cairo_arc(c->cairo(), x, y, radius, startAngle, endAngle);
}

// Adds to the current path without replacing it. The local path is replayed into Cairo before it
// goes out of scope.
void CGContextAddRect(CGContextRef c, CGRect rect)
{
    CGPath path;
    CGPathAddRect(&path, nullptr, rect);
    CGContextAddPath(c, &path);
}

void CGContextAddEllipseInRect(CGContextRef c, CGRect rect)
{
    CGPath path;
    CGPathAddEllipseInRect(&path, nullptr, rect);
    CGContextAddPath(c, &path);
}

void CGContextAddPath(CGContextRef c, CGPathRef path)
{
    if (path)
        path->replay(c->cairo());
}

void CGContextClosePath(CGContextRef c) { cairo_close_path(c->cairo()); }

namespace {

void fillCurrentPath(CGContextRef c, cairo_fill_rule_t rule, bool keepPath)
{
    // Must come before the path is used, because it settles which Cairo context is current and
    // sets the paint on it.
    c->prepareFill();
    cairo_set_fill_rule(c->cairo(), rule);
    // cairo_fill empties the path, so the preserving form is used when a stroke of the same
    // outline follows.
    keepPath ? cairo_fill_preserve(c->cairo()) : cairo_fill(c->cairo());
}

void strokeCurrentPath(CGContextRef c)
{
    c->prepareStroke();
    cairo_stroke(c->cairo());
}

} // namespace

void CGContextFillPath(CGContextRef c) { fillCurrentPath(c, CAIRO_FILL_RULE_WINDING, false); }
void CGContextEOFillPath(CGContextRef c) { fillCurrentPath(c, CAIRO_FILL_RULE_EVEN_ODD, false); }
void CGContextStrokePath(CGContextRef c) { strokeCurrentPath(c); }

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode)
{
    switch (mode) {
    case kCGPathFill: return CGContextFillPath(c);
    case kCGPathEOFill: return CGContextEOFillPath(c);
    case kCGPathStroke: return CGContextStrokePath(c);
    // The stroke comes second so that the inner half of its line lies over the fill.
    case kCGPathFillStroke: fillCurrentPath(c, CAIRO_FILL_RULE_WINDING, true); return strokeCurrentPath(c);
    case kCGPathEOFillStroke: fillCurrentPath(c, CAIRO_FILL_RULE_EVEN_ODD, true); return strokeCurrentPath(c);
    }
}

namespace {

// A fresh path of one rectangle or ellipse, filled or stroked.
void drawShape(CGContextRef c, CGRect rect, bool ellipse, CGPathDrawingMode mode)
{
    // Any path the caller was building is dropped, and painting then leaves the current path
    // empty.
    CGContextBeginPath(c);
    ellipse ? CGContextAddEllipseInRect(c, rect) : CGContextAddRect(c, rect);
    CGContextDrawPath(c, mode);
}

} // namespace

void CGContextFillRect(CGContextRef c, CGRect rect) { drawShape(c, rect, false, kCGPathFill); }
void CGContextStrokeRect(CGContextRef c, CGRect rect) { drawShape(c, rect, false, kCGPathStroke); }
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect) { drawShape(c, rect, true, kCGPathFill); }
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect) { drawShape(c, rect, true, kCGPathStroke); }

void CGContextClearRect(CGContextRef c, CGRect rect)
{
    cairo_t* cairo = c->cairo();
    // The save confines the CLEAR operator to this fill. The clip and the CTM still apply, but the
    // current path is not part of Cairo's saved state and is lost.
    cairo_save(cairo);
    cairo_new_path(cairo);
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

void CGContextClip(CGContextRef c) { c->clipToPath(false); }
void CGContextEOClip(CGContextRef c) { c->clipToPath(true); }
void CGContextClipToRect(CGContextRef c, CGRect rect) { c->clipToRect(rect); }

namespace {

// Paints the picture with the user space in picture pixels, which the
// context's matrix maps onto the target.
void paintImage(cairo_t* cairo, CGImageRef image, int filter, bool normal)
{
    // Transparent pixels drawn normally change nothing, and a turned picture
    // costs by the pixel: a needle in a large clear picture is drawn from its
    // own part alone. How far a target pixel's sample reaches, in picture
    // pixels, decides whether the clear margin around that part is enough.
    const double reach = 1 + 2 / pixelsPerImagePixel(cairo);
    // At half size a target pixel spans two picture pixels and reach is 1 + 2 / 0.5 = 5; at full
    // size it is 3. A matrix that flattens the picture gives an infinite reach and so takes the
    // whole image. Other blend modes do too, since there clear pixels can change the target.
    const ImageCoverage* coverage = normal && reach <= ImageCoverage::kMargin ? &image->coverage() : nullptr;
    if (coverage && coverage->isEmpty())
        return;
    const CGRect part = coverage ? coverage->partRect()
                                 : CGRectMake(0, 0, static_cast<double>(image->width()),
                                              static_cast<double>(image->height()));
    // The offset puts the part back where it sits in the whole picture, so the matrix needs no
    // change.
    cairo_set_source_surface(cairo, coverage ? coverage->part() : image->surface(), part.origin.x, part.origin.y);
    cairo_pattern_t* source = cairo_get_source(cairo);
    cairo_pattern_set_filter(source, static_cast<cairo_filter_t>(filter));
    if (coverage && coverage->clearance() >= reach) {
        // Clear all round: no sample reaches past the part, so it is painted
        // without edges, which the compositor does in one pass.
        cairo_pattern_set_extend(source, CAIRO_EXTEND_NONE);
        // Paints the whole clip area, which works only because everything outside the part is
        // transparent and the mode is normal.
        cairo_paint(cairo);
    } else {
        // Edge pixels repeat outward so that a scaled image has no faded border.
        cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
        cairo_new_path(cairo);
        // The rectangle bounds the drawing, as the repeated edge pixels would otherwise spread
        // over the whole clip area.
        cairo_rectangle(cairo, part.origin.x, part.origin.y, part.size.width, part.size.height);
        cairo_fill(cairo);
    }
}

// The tolerance absorbs rounding in the matrix products: 299.9999999 counts as whole, 299.9 does
// not.
bool isWhole(double value) { return std::abs(value - std::round(value)) < 1e-6; }

// The target pixels the picture covers when the matrix shrinks it, upright
// and unturned, onto whole pixels; empty otherwise. Then a copy shrunk once
// to that size, laid on those pixels, gives the pixels the filter would (to
// a rounding step).
cairo_rectangle_int_t shrunkOntoWholePixels(const cairo_matrix_t& m, CGImageRef image)
{
    const double width = m.xx * static_cast<double>(image->width());
    const double height = m.yy * static_cast<double>(image->height());
    // Written as a negated test so that a NaN scale is refused along with zero and mirrored ones.
    // The offsets are bounded before they are turned into ints.
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0 && m.yy > 0) || !isWhole(width) || !isWhole(height) ||
        !isWhole(m.x0) || !isWhole(m.y0) || std::abs(m.x0) > INT_MAX / 2 || std::abs(m.y0) > INT_MAX / 2)
        return {};
    const cairo_rectangle_int_t pixels{static_cast<int>(std::lround(m.x0)), static_cast<int>(std::lround(m.y0)),
                                       static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
    // Neither side may grow and at least one must shrink. A 400 by 200 picture at scale 0.5 gives
    // 200 by 100 pixels; at scale 1 it gives an empty result, since there is nothing to shrink.
    const bool shrunk = pixels.width <= static_cast<int>(image->width()) &&
                        pixels.height <= static_cast<int>(image->height()) &&
                        (pixels.width < static_cast<int>(image->width()) ||
                         pixels.height < static_cast<int>(image->height()));
    return shrunk && pixels.width > 0 && pixels.height > 0 ? pixels : cairo_rectangle_int_t{};
}

} // namespace

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
    if (!image || image->width() == 0 || image->height() == 0)
        return;
    cairo_t* cairo = c->cairo();
    cairo_save(cairo);
    cairo_set_operator(cairo, operatorFor(c->state().blendMode));
    // Moves the origin to the max-y edge and lets y run downwards, so that one unit is one picture
    // pixel. For a 400 by 200 image in the rectangle (10, 20, 200, 100) of a context 300 high, the
    // origin falls on device (10, 180) and both scales become 0.5, as the two flips cancel out.
    // The picture then covers the pixels (10, 180, 200, 100).
    cairo_translate(cairo, rect.origin.x, rect.origin.y + rect.size.height);
    cairo_scale(cairo, rect.size.width / static_cast<double>(image->width()),
                -rect.size.height / static_cast<double>(image->height()));
    const bool normal = c->state().blendMode == kCGBlendModeNormal;
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    const cairo_rectangle_int_t pixels = shrunkOntoWholePixels(matrix, image);
    const auto paintShrunk = [&](cairo_t* copy) {
        // The copy starts at its own origin, so it needs the scale alone; the position is added
        // when it is laid on the target.
        cairo_scale(copy, pixels.width / static_cast<double>(image->width()),
                    pixels.height / static_cast<double>(image->height()));
        paintImage(copy, image, c->filter(), normal);
    };
    // Null when the picture does not shrink onto whole pixels or no copy is returned; either way
    // the image is painted through the filter below.
    cairo_surface_t* shrunk =
        pixels.width > 0 ? image->scaledCopies().copy(pixels.width, pixels.height, c->filter(), paintShrunk) : nullptr;
    if (shrunk) {
        // One to one on whole pixels: the compositor copies instead of filtering.
        cairo_identity_matrix(cairo);
        cairo_set_source_surface(cairo, shrunk, pixels.x, pixels.y);
        cairo_new_path(cairo);
        cairo_rectangle(cairo, pixels.x, pixels.y, pixels.width, pixels.height);
        cairo_fill(cairo);
        cairo_surface_destroy(shrunk);
    } else {
        paintImage(cairo, image, c->filter(), normal);
    }
    // Takes back the matrix, operator and source, so the next drawing does not inherit them.
    cairo_restore(cairo);
}

void CGContextDrawShading(CGContextRef c, CGShadingRef shading)
{
    if (!shading)
        return;
    cairo_t* cairo = c->cairo();
    cairo_pattern_t* source = shading->makeSource();
    cairo_save(cairo);
    cairo_set_operator(cairo, operatorFor(c->state().blendMode));
    // Cairo keeps its own reference to the source, so the one held here is released at the end.
    cairo_set_source(cairo, source);
    // Covers the whole clip area, so a caller that wants the shading inside a shape has to clip to
    // it first.
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_pattern_destroy(source);
}
