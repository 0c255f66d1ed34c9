#pragma once

#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UIView.h"

// A bar of buttons, laid out left to right with flexible spaces sharing the rest.
class UIToolbar : public UIView {
public:
    static constexpr CGFloat height = 44;

    using UIView::UIView;

    UIBarStyle barStyle() const noexcept { return barStyle_; }
    void setBarStyle(UIBarStyle style) noexcept { barStyle_ = style; }
    bool isTranslucent() const noexcept { return translucent_; }
    void setTranslucent(bool translucent) noexcept { translucent_ = translucent; }
    const std::vector<Ref<UIBarButtonItem>>& items() const noexcept { return items_; }
    void setItems(std::vector<Ref<UIBarButtonItem>> items, bool animated = false);
    // Where each item sits, in the bar's coordinates, in the order of items().
    std::vector<CGRect> itemFrames() const;

    void layoutSubviews() override;
    void touchEnded(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    UIBarStyle barStyle_ = UIBarStyleDefault;
    bool translucent_ = true;
    std::vector<Ref<UIBarButtonItem>> items_;
};
