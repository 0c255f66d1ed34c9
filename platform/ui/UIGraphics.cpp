#include "platform/ui/UIGraphics.h"

#include <cmath>
#include <vector>

#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

namespace {

struct Entry {
    CGContextRef context;
    bool image;  // made by UIGraphicsBeginImageContext: owned and released at its end
    double scale;
};

std::vector<Entry>& stack()
{
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() { return stack().empty() ? nullptr : stack().back().context; }

void UIGraphicsPushContext(CGContextRef context) { stack().push_back({context, false, 1}); }

void UIGraphicsPopContext()
{
    if (!stack().empty() && !stack().back().image)
        stack().pop_back();
}

CGContextRef UIGraphicsCreateTopDownContext(CGSize size, double scale)
{
    if (!(size.width > 0 && size.height > 0 && scale > 0))
        return nullptr;
    const double width = std::ceil(size.width * scale), height = std::ceil(size.height * scale);
    if (width > 1e6 || height > 1e6)
        return nullptr;
    CGContextRef context = CGBitmapContextCreate(nullptr, static_cast<std::size_t>(width),
                                                 static_cast<std::size_t>(height), 8, 0, nullptr,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    if (!context)
        return nullptr;
    CGContextTranslateCTM(context, 0, height);
    CGContextScaleCTM(context, scale, -scale);
    return context;
}

void UIGraphicsDrawImageTopDown(CGContextRef context, CGRect rect, CGImageRef image)
{
    if (!context || !image)
        return;
    CGContextSaveGState(context);
    CGContextTranslateCTM(context, rect.origin.x, rect.origin.y + rect.size.height);
    CGContextScaleCTM(context, 1, -1);
    CGContextDrawImage(context, CGRectMake(0, 0, rect.size.width, rect.size.height), image);
    CGContextRestoreGState(context);
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool, double scale)
{
    if (scale <= 0)
        scale = UIScreen::mainScreen()->scale();
    if (CGContextRef context = UIGraphicsCreateTopDownContext(size, scale))
        stack().push_back({context, true, scale});
    else
        stack().push_back({nullptr, true, scale});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    if (stack().empty() || !stack().back().image || !stack().back().context)
        return {};
    CGImageRef image = CGBitmapContextCreateImage(stack().back().context);
    Ref<UIImage> result = UIImage::imageWithCGImage(image, stack().back().scale);
    CGImageRelease(image);
    return result;
}

void UIGraphicsEndImageContext()
{
    if (stack().empty() || !stack().back().image)
        return;
    CGContextRelease(stack().back().context);
    stack().pop_back();
}
