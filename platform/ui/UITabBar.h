#pragma once

#include <functional>
#include <vector>

#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UIView.h"

// The row of tabs at the bottom of a tab bar controller, items side by side.
class UITabBar : public UIView {
public:
    static constexpr CGFloat height = 49;

    using UIView::UIView;

    const std::vector<Ref<UITabBarItem>>& items() const noexcept { return items_; }
    void setItems(std::vector<Ref<UITabBarItem>> items);
    UITabBarItem* selectedItem() const noexcept { return selected_; }
    void setSelectedItem(UITabBarItem* item) noexcept { selected_ = item; }
    bool isTranslucent() const noexcept { return translucent_; }
    void setTranslucent(bool translucent) noexcept { translucent_ = translucent; }
    // What a tap on an item does; the tab bar controller selects its screen.
    void setSelectAction(std::function<void(std::size_t)> action) { selectAction_ = std::move(action); }

    void touchEnded(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    std::vector<Ref<UITabBarItem>> items_;
    UITabBarItem* selected_ = nullptr;
    bool translucent_ = true;
    std::function<void(std::size_t)> selectAction_;
};
