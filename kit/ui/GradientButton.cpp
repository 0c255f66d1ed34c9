/*
 * Paints a button by rendering one gradient layer twice, for the normal and the highlighted state,
 * into images one point wide that become the button's backgrounds. The images take their height
 * from the current bounds, so the button needs its final size before setGradientType() is called.
 */
#include "kit/ui/GradientButton.h"

#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UIGraphics.h"

namespace {

Ref<UIColor> rgb255(double red, double green, double blue) { return UIColor::colorWithRed(red / 255, green / 255, blue / 255, 1); }

// The gradient rendered into a picture 1 point wide and as high as the button,
// which the button stretches sideways.
Ref<UIImage> strip(CAGradientLayer* gradient, std::vector<Ref<UIColor>> colors, double height)
{
    gradient->setColors(std::move(colors));
    // One column is enough because the colours change only from top to bottom.
    UIGraphicsBeginImageContext(CGSizeMake(1, height));
    // Without a context nothing is drawn, but the image is still fetched and the context still
    // ended.
    if (CGContextRef context = UIGraphicsGetCurrentContext())
        gradient->renderInContext(context);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}  // namespace

void GradientButton::setGradientType(int type)
{
    const CGRect b = bounds();
    Ref<CAGradientLayer> gradient = CAGradientLayer::layer();
    gradient->setFrame(b);
    gradient->setPosition({CGRectGetMidX(b), CGRectGetMidY(b)});

    CALayer* own = layer();
    own->setCornerRadius(5);
    // Cuts the square background image to the rounded corners.
    own->setMasksToBounds(true);
    own->setBorderWidth(1);
    if (type == 0)
        own->setBorderColor(rgb255(158, 0, 0));
    else if (type == 1)
        own->setBorderColor(rgb255(0, 0, 248));

    // Both stay empty for types other than 0 and 1, which gives transparent backgrounds and leaves
    // the border colour as it was.
    std::vector<Ref<UIColor>> normal, highlighted;
    if (type == 0) {
        normal = {rgb255(254, 0, 0), rgb255(141, 0, 0)};
        highlighted = {rgb255(214, 0, 0), rgb255(121, 0, 0)};
    } else if (type == 1) {
        normal = {rgb255(5, 140, 245), rgb255(1, 93, 230)};
        highlighted = {rgb255(0, 110, 215), rgb255(0, 63, 200)};
    }
    setBackgroundImage(strip(gradient.get(), std::move(normal), b.size.height), UIControlStateNormal);
    setBackgroundImage(strip(gradient.get(), std::move(highlighted), b.size.height), UIControlStateHighlighted);
}
