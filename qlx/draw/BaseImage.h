#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/posix/ZeroedMemory.h"
#include "qlx/core/BaseObject.h"

#include <cstdint>

class BaseBuffer;
class BaseString;

// An RGBA bitmap that is drawn into, then made into an immutable platform
// image (drawing ends there), or an image decoded from PNG bytes.
// Drawing bitmaps are premultiplied RGBA with power-of-two row and column
// counts; their user space is bottom-up until flipped.
class BaseImage : public BaseObject {
public:
    BaseImage() = default;
    ~BaseImage() override;

    static BaseImage* imageWithContentsOfFile(const BaseString* fileName);
    [[nodiscard]] bool loadFromFile(const BaseString* path);
    [[nodiscard]] bool loadFromData(const BaseBuffer* buffer);

    // False, with an empty image, for sizes of zero or below and for bitmaps
    // too large for 32-bit sizes or for the platform.
    [[nodiscard]] bool createContext(int32_t width, int32_t height);
    CGContextRef context() const { return context_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The pixel buffer (null once the image is made) and its layout.
    uint8_t* pixels(uint32_t* bytesPerRow, uint32_t* bytesPerPixel, uint32_t* bufferWidth, uint32_t* bufferHeight);
    // 1 bottom-up, 0 top-down.
    void setFlipped(uint8_t orientation);
    // The platform image, made from the bitmap first when needed.
    CGImageRef cgImage();
    void releaseImage();

    void drawInRect(double x, double y, double width, double height, CGContextRef context);
    void drawIntoImage(BaseImage* target, int blendMode, int sizeFlag);
    void drawRotated(float angle, BaseImage* source);
    void drawCroppedInto(double x, double y, double width, double height, BaseImage* target);

    const char* className() const override;

private:
    CGImageRef image_ = nullptr;
    CGContextRef context_ = nullptr;
    uint8_t orientation_ = 1;
    ZeroedMemory buffer_;
    uint32_t width_ = 0, height_ = 0;
    uint32_t bytesPerRow_ = 0;
    uint32_t bytesPerPixel_ = 0;
    uint32_t bufferSize_ = 0;
    uint32_t bufferWidth_ = 0, bufferHeight_ = 0;
};
