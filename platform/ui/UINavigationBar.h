#pragma once

#include <functional>
#include <string>

#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIStyledBar.h"

// The bar at the top of a navigation stack: the top screen's title, its bar
// buttons and a back button when a screen lies underneath.
class UINavigationBar : public UIStyledBar {
public:
    static constexpr CGFloat height = 44;

    using UIStyledBar::UIStyledBar;

    UINavigationItem* topItem() const noexcept { return topItem_.get(); }
    UINavigationItem* backItem() const noexcept { return backItem_.get(); }
    void setItems(Ref<UINavigationItem> top, Ref<UINavigationItem> back);

    // What the back button does; the navigation controller pops its top screen.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

    // The left third holds the back or left button, the right third the right button.
    void touchEnded(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    // The width one side's button (or back button) takes, with its margins.
    double sideWidth(bool leftSide, UIFont* buttonFont) const;
    // What the back button reads: the previous title, or "Back" when it has none or it does not fit.
    std::string backTitle(UIFont* buttonFont) const;

    std::function<void()> backAction_;
    Ref<UINavigationItem> topItem_;
    Ref<UINavigationItem> backItem_;
};
