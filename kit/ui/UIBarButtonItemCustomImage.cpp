/*
 * Wraps an image in a 40 by 40 point button used as the bar item's custom view. The button handles
 * the taps, so the style argument is unused, and an empty action does nothing.
 */
#include "kit/ui/UIBarButtonItemCustomImage.h"

#include "platform/ui/UIButton.h"

Ref<UIBarButtonItem> UIBarButtonItemCustomImage::itemWithCustomImage(Ref<UIImage> image, UIBarButtonItemStyle,
                                                                     std::function<void()> action)
{
    Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(0, 0, 40, 40));
    button->setImage(std::move(image), UIControlStateNormal);
    button->addTarget(
        nullptr, [action = std::move(action)](UIControl*) { if (action) action(); }, UIControlEventTouchUpInside);
    return UIBarButtonItem::itemWithCustomView(button);
}
