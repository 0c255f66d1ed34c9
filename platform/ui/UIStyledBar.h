#pragma once

#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UIView.h"

// A bar that comes in the light or the black style and may be translucent:
// the navigation bar and the toolbar.
class UIStyledBar : public UIView {
public:
    using UIView::UIView;

    UIBarStyle barStyle() const noexcept { return barStyle_; }
    void setBarStyle(UIBarStyle style);
    bool isTranslucent() const noexcept { return translucent_; }
    void setTranslucent(bool translucent) noexcept { translucent_ = translucent; }

private:
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
};
