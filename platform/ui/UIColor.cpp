#include "platform/ui/UIColor.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/ui/UIGraphics.h"

UIColor::UIColor(double red, double green, double blue, double alpha)
    : red_(std::clamp(red, 0.0, 1.0)), green_(std::clamp(green, 0.0, 1.0)), blue_(std::clamp(blue, 0.0, 1.0)),
      alpha_(std::clamp(alpha, 0.0, 1.0))
{
}

Ref<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha)
{
    return Ref<UIColor>(new UIColor(red, green, blue, alpha));
}

Ref<UIColor> UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }
Ref<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
Ref<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
Ref<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
Ref<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3, 1); }
Ref<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
Ref<UIColor> UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
Ref<UIColor> UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
Ref<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }

Ref<UIColor> UIColor::colorWithAlphaComponent(double alpha) const { return colorWithRed(red_, green_, blue_, alpha); }

bool UIColor::isEqual(const NSObject* other) const
{
    const auto* color = dynamic_cast<const UIColor*>(other);
    return color && color->red_ == red_ && color->green_ == green_ && color->blue_ == blue_ &&
           color->alpha_ == alpha_;
}

std::size_t UIColor::hash() const
{
    std::hash<double> h;
    return h(red_) ^ (h(green_) << 1) ^ (h(blue_) << 2) ^ (h(alpha_) << 3);
}

std::string UIColor::description() const
{
    char text[96];
    std::snprintf(text, sizeof text, "UIColor(%g, %g, %g, %g)", red_, green_, blue_, alpha_);
    return text;
}

void UIColor::setFill() const
{
    if (CGContextRef context = UIGraphicsGetCurrentContext())
        CGContextSetRGBFillColor(context, red_, green_, blue_, alpha_);
}

void UIColor::setStroke() const
{
    if (CGContextRef context = UIGraphicsGetCurrentContext())
        CGContextSetRGBStrokeColor(context, red_, green_, blue_, alpha_);
}

void UIColor::set() const
{
    setFill();
    setStroke();
}
