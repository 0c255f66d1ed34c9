#include "platform/ui/UIViewSnapshot.h"

#include "platform/ui/LayerCompositor.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

Ref<UIImage> UIViewSnapshot::imageOfView(UIView* view, double scale)
{
    if (!view)
        return {};
    if (scale <= 0)
        scale = UIScreen::mainScreen()->scale();
    view->layoutIfNeeded();
    const CGRect bounds = view->bounds();
    CGContextRef context = UIGraphicsCreateTopDownContext(bounds.size, scale);
    if (!context)
        return {};
    CGContextTranslateCTM(context, -bounds.origin.x, -bounds.origin.y);
    LayerCompositor::renderContents(view->layer(), context);
    CGImageRef picture = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    Ref<UIImage> image = UIImage::imageWithCGImage(picture, scale);
    CGImageRelease(picture);
    return image;
}

bool UIViewSnapshot::writePNG(UIView* view, const std::string& path, double scale)
{
    Ref<UIImage> image = imageOfView(view, scale);
    return image && image->writePNG(path);
}
