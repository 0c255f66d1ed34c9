/*
 * Takes a picture from a bitmap being drawn through a context to a finished platform image.
 * createContext() starts the bitmap, cgImage() makes the image and gives up context and buffer,
 * and loadFromData() gets an image straight from encoded bytes. The drawing methods obtain their
 * source through cgImage(), so using a bitmap as a source ends drawing into it, while its width
 * and height stay.
 */
#include "qlx/draw/BaseImage.h"

#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/storage/StoragePaths.h"

#include <cmath>

namespace {

// The smallest power of two at least `value` (1 for 0), or 0 past 2^31.
uint64_t powerOfTwoAtLeast(uint32_t value)
{
    uint64_t result = 1;
    // 100 gives 128 and 64 stays 64. The 64-bit result can outgrow any 32-bit value, so the loop
    // ends.
    while (result < value)
        result <<= 1;
    return result;
}

} // namespace

BaseImage::~BaseImage()
{
    CGImageRelease(image_);
    // buffer_ is destroyed after this body, so the context goes before the memory it draws into.
    CGContextRelease(context_);
}

BaseImage* BaseImage::imageWithContentsOfFile(const BaseString* fileName)
{
    BaseString* folder = StoragePaths::imagesPath();
    if (!folder || !fileName)
        return nullptr;
    auto* image = new BaseImage();
    if (!image->loadFromFile(folder->stringByAppendingPathComponent(fileName))) {
        release(image);
        return nullptr;
    }
    // The caller does not own the result and must retain it to keep it.
    return autorelease(image);
}

bool BaseImage::loadFromFile(const BaseString* path)
{
    auto* buffer = new BaseBuffer();
    // When the path is null or the file cannot be read, loadFromData() is not reached and an image
    // loaded earlier stays.
    const bool loaded = path && buffer->readFile(path) && loadFromData(buffer);
    release(buffer);
    return loaded;
}

bool BaseImage::loadFromData(const BaseBuffer* buffer)
{
    // The old image goes first, so a failed decode leaves none behind.
    CGImageRelease(image_);
    image_ = nullptr;
    CGImageRef decoded = nullptr;
    if (buffer && buffer->length() > 0) {
        // No release callback is given: the bytes remain the buffer's to free.
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, buffer->bytes(), buffer->length(), nullptr);
        decoded = CGImageCreateWithJPEGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
        // The format is found by trying, JPEG and then PNG, so a file's extension plays no part.
        if (!decoded)
            decoded = CGImageCreateWithPNGDataProvider(provider, nullptr, true, kCGRenderingIntentDefault);
        CGDataProviderRelease(provider);
    }
    if (!decoded) {
        width_ = height_ = bytesPerRow_ = 0;
        return false;
    }
    image_ = decoded;
    width_ = static_cast<uint32_t>(CGImageGetWidth(decoded));
    height_ = static_cast<uint32_t>(CGImageGetHeight(decoded));
    bytesPerRow_ = static_cast<uint32_t>(CGImageGetBytesPerRow(decoded));
    return true;
}

bool BaseImage::createContext(int32_t width, int32_t height)
{
    releaseImage();
    // The context is released before the buffer under it. Everything is cleared before the size
    // checks, so a refused size leaves no earlier picture.
    CGContextRelease(context_);
    context_ = nullptr;
    buffer_.reset();
    bufferWidth_ = bufferHeight_ = bytesPerRow_ = bufferSize_ = 0;
    width_ = height_ = 0;
    // Sizes are checked before anything is allocated: the buffer's size must
    // fit its 32-bit field.
    if (width <= 0 || height <= 0)
        return false;
    const uint64_t bufferWidth = powerOfTwoAtLeast(static_cast<uint32_t>(width));
    const uint64_t bufferHeight = powerOfTwoAtLeast(static_cast<uint32_t>(height));
    // Computed in 64 bits so that the check sees the true size. A bitmap of 20000 × 20000 would
    // need 32768 × 4 × 32768 = 2^32 bytes, one more than the limit, and is refused.
    const uint64_t size = bufferWidth * 4 * bufferHeight;
    if (size > UINT32_MAX)
        return false;
    buffer_ = ZeroedMemory(size);
    if (!buffer_.data())
        return false;
    bufferWidth_ = static_cast<uint32_t>(bufferWidth);
    bufferHeight_ = static_cast<uint32_t>(bufferHeight);
    // Rows follow the rounded width: a bitmap 100 wide has rows of 512 bytes, of which the context
    // draws into the first 400.
    bytesPerRow_ = bufferWidth_ * 4;
    bytesPerPixel_ = 4;
    bufferSize_ = static_cast<uint32_t>(size);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The buffer was just zeroed: the context need not read it back.
    context_ = createBitmapContextOverClearMemory(buffer_.data(), static_cast<std::size_t>(width),
                                                  static_cast<std::size_t>(height), 8, bytesPerRow_, space,
                                                  kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(space);
    // A new context is not flipped. Without this reset, a bitmap made again after a flip would
    // ignore the next setFlipped(0).
    orientation_ = 1;
    if (!context_)
        return false;
    width_ = static_cast<uint32_t>(width);
    height_ = static_cast<uint32_t>(height);
    return true;
}

uint8_t* BaseImage::pixels(uint32_t* bytesPerRow, uint32_t* bytesPerPixel, uint32_t* bufferWidth,
                           uint32_t* bufferHeight)
{
    // Each output may be null, and the others are written even when the method returns null.
    if (bytesPerRow)
        *bytesPerRow = bytesPerRow_;
    if (bytesPerPixel)
        *bytesPerPixel = bytesPerPixel_;
    if (bufferWidth)
        *bufferWidth = bufferWidth_;
    if (bufferHeight)
        *bufferHeight = bufferHeight_;
    // Bring the memory level with what was drawn; the caller may write it.
    return context_ ? static_cast<uint8_t*>(CGBitmapContextGetData(context_)) : nullptr;
}

void BaseImage::setFlipped(uint8_t orientation)
{
    if (!context_ || height_ == 0 || orientation == orientation_)
        return;
    const CGFloat h = height_;
    // Maps y to h - y: with a height of 10, y 0 to 2 lands on the top two rows.
    CGContextConcatCTM(context_, CGAffineTransformMake(1, 0, 0, -1, 0, h));
    // Mirrors the letters once more, so that they stand upright in the mirrored space.
    CGContextSetTextMatrix(context_, CGAffineTransformMake(1, 0, 0, -1, 0, -h));
    orientation_ = orientation;
}

CGImageRef BaseImage::cgImage()
{
    // Done once; later calls return the same image. It stays owned by this object, so callers must
    // not release it.
    if (!image_ && context_) {
        image_ = CGBitmapContextCreateImage(context_);
        CGContextRelease(context_);
        context_ = nullptr;
        buffer_.reset();
        bufferWidth_ = bufferHeight_ = 0;
    }
    return image_;
}

void BaseImage::releaseImage()
{
    // A bitmap still being drawn has no image yet and keeps its size here.
    if (!image_)
        return;
    CGImageRelease(image_);
    image_ = nullptr;
    width_ = height_ = bytesPerRow_ = 0;
}

void BaseImage::drawInRect(double x, double y, double width, double height, CGContextRef context)
{
    if (!context)
        return;
    CGImageRef image = cgImage();
    if (!image)
        return;
    // Keeps the interpolation setting from leaking into the caller's later drawing.
    CGContextSaveGState(context);
    CGContextSetInterpolationQuality(context, kCGInterpolationLow);
    CGContextDrawImage(context, CGRectMake(x, y, width, height), image);
    CGContextRestoreGState(context);
}

void BaseImage::drawIntoImage(BaseImage* target, int blendMode, int sizeFlag)
{
    // Runs before the target is checked, so this bitmap is finished even when nothing is drawn. A
    // bitmap given itself as target has lost its context by then and draws nothing.
    CGImageRef image = cgImage();
    if (!target || !target->context_ || !image)
        return;
    CGContextSetBlendMode(target->context_, static_cast<CGBlendMode>(blendMode));
    // The value 1 stretches the picture over the whole target; other values keep its own size,
    // placed at the origin.
    const bool targetSize = sizeFlag == 1;
    CGContextDrawImage(target->context_,
                       CGRectMake(0, 0, targetSize ? target->width_ : width_, targetSize ? target->height_ : height_),
                       image);
}

void BaseImage::drawRotated(float angle, BaseImage* source)
{
    if (!source)
        return;
    if (!context_) {
        const float w = static_cast<float>(source->width()), h = static_cast<float>(source->height());
        // The side is the source's diagonal plus 2: 30 × 40 gives 50 + 2 = 52. A context that
        // already exists keeps its size.
        const auto side = static_cast<int32_t>(std::sqrt(w * w + h * h)) + 2;
        if (!createContext(side, side))
            return;
    }
    CGImageRef image = source->cgImage();
    if (!image)
        return;
    const CGFloat halfWidth = width_ / 2.0, halfHeight = height_ / 2.0;
    CGContextSaveGState(context_);
    // Rotation turns about the origin, so the centre is moved there first and moved back
    // afterwards.
    CGContextTranslateCTM(context_, halfWidth, halfHeight);
    // Positive rotation is counter-clockwise in bottom-up space, so an angle of 90 becomes 270 and
    // turns the picture 90 degrees clockwise.
    CGContextRotateCTM(context_, (360.0 - angle) * 0.0174532);
    CGContextTranslateCTM(context_, -halfWidth, -halfHeight);
    CGContextDrawImage(context_, CGRectMake(0, 0, width_, height_), image);
    CGContextRestoreGState(context_);
}

void BaseImage::drawCroppedInto(double x, double y, double width, double height, BaseImage* target)
{
    if (!target || !target->context_)
        return;
    // The crop rectangle is in image pixels counted from the top left, unlike the bottom-up
    // rectangles used for drawing.
    CGImageRef part = CGImageCreateWithImageInRect(cgImage(), CGRectMake(x, y, width, height));
    if (!part)
        return;
    CGContextDrawImage(target->context_, CGRectMake(0, 0, target->width_, target->height_), part);
    CGImageRelease(part);
}

const char* BaseImage::className() const { return "BaseImage"; }
