#pragma once

#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIStyledBar.h"

// A bar of buttons, laid out left to right with flexible spaces sharing the rest.
class UIToolbar : public UIStyledBar {
public:
    static constexpr CGFloat height = 44;

    using UIStyledBar::UIStyledBar;

    const std::vector<Ref<UIBarButtonItem>>& items() const noexcept { return items_; }
    void setItems(std::vector<Ref<UIBarButtonItem>> items, bool animated = false);
    // Where each item sits, in the bar's coordinates, in the order of items().
    std::vector<CGRect> itemFrames() const;

    void layoutSubviews() override;
    void touchEnded(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    std::vector<Ref<UIBarButtonItem>> items_;
};
