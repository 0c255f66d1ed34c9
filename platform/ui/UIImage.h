#pragma once

#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGGeometry.h"

// A picture: pixels (a CGImage) and the scale that turns them into points.
class UIImage : public NSObject {
public:
    // A transparent picture of the size in points.
    static Ref<UIImage> imageWithSize(CGSize size, double scale = 1);
    // Retains the picture; nil for none.
    static Ref<UIImage> imageWithCGImage(CGImageRef image, double scale = 1);
    // "<name>.png" from the bundle's resources ("<name>@2x.png" first on a
    // scale-2 screen); nil when there is no such picture.
    static Ref<UIImage> imageNamed(const std::string& name);
    static Ref<UIImage> imageWithContentsOfFile(const std::string& path);
    ~UIImage() override;

    // Points: pixels divided by the scale.
    CGSize size() const noexcept { return size_; }
    double scale() const noexcept { return scale_; }
    // Null for a picture without pixels (an empty size).
    CGImageRef CGImage() const noexcept { return image_; }
    // The bundle name it was loaded by, empty for drawn pictures; tests read it back.
    const std::string& name() const noexcept { return name_; }

    // Stretched over the rectangle of the current context.
    void drawInRect(CGRect rect) const;
    void drawAtPoint(CGPoint point) const;
    // Writes the pixels as a PNG file; false when there are none or the file cannot be written.
    [[nodiscard]] bool writePNG(const std::string& path) const;

private:
    UIImage(CGImageRef image, CGSize size, double scale, std::string name);

    CGImageRef const image_;
    const CGSize size_;
    const double scale_;
    const std::string name_;
};
