#pragma once

#include "platform/ui/UIBarButtonItem.h"

// A bar button made of a picture: a 40 × 40 custom button showing it, whose
// touch-up-inside runs the action. The style is accepted and not used.
class UIBarButtonItemCustomImage {
public:
    static Ref<UIBarButtonItem> itemWithCustomImage(Ref<UIImage> image, UIBarButtonItemStyle style,
                                                    std::function<void()> action);
};
