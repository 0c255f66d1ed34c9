#include "platform/ui/UIImage.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"

namespace {

CGImageRef readPNG(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    return image;
}

}  // namespace

UIImage::UIImage(CGImageRef image, CGSize size, double scale, std::string name)
    : image_(image), size_(size), scale_(scale), name_(std::move(name))
{
}

UIImage::~UIImage() { CGImageRelease(image_); }

Ref<UIImage> UIImage::imageWithSize(CGSize size, double scale)
{
    CGImageRef image = nullptr;
    if (CGContextRef context = UIGraphicsCreateTopDownContext(size, scale)) {
        image = CGBitmapContextCreateImage(context);
        CGContextRelease(context);
    }
    return Ref<UIImage>(new UIImage(image, size, scale, ""));
}

Ref<UIImage> UIImage::imageWithCGImage(CGImageRef image, double scale)
{
    if (!image || scale <= 0)
        return {};
    CGSize size{CGImageGetWidth(image) / scale, CGImageGetHeight(image) / scale};
    return Ref<UIImage>(new UIImage(CGImageRetain(image), size, scale, ""));
}

Ref<UIImage> UIImage::imageNamed(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    NSBundle* bundle = NSBundle::mainBundle();
    const std::string stem = name.size() > 4 && name.ends_with(".png") ? name.substr(0, name.size() - 4) : name;
    double scale = 1;
    CGImageRef image = nullptr;
    std::string path;
    if (UIScreen::mainScreen()->scale() >= 2 && !(path = bundle->pathForResource(stem + "@2x.png")).empty() &&
        (image = readPNG(path)))
        scale = 2;
    else if (!(path = bundle->pathForResource(stem + ".png")).empty())
        image = readPNG(path);
    if (!image)
        return {};
    CGSize size{CGImageGetWidth(image) / scale, CGImageGetHeight(image) / scale};
    return Ref<UIImage>(new UIImage(image, size, scale, name));
}

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path)
{
    CGImageRef image = readPNG(path);
    Ref<UIImage> result = imageWithCGImage(image);
    CGImageRelease(image);
    return result;
}

void UIImage::drawInRect(CGRect rect) const { UIGraphicsDrawImageTopDown(UIGraphicsGetCurrentContext(), rect, image_); }

void UIImage::drawAtPoint(CGPoint point) const { drawInRect({point, size_}); }

bool UIImage::writePNG(const std::string& path) const { return image_ && CGImageWritePNG(image_, path); }
