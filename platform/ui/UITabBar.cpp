#include "platform/ui/UITabBar.h"

void UITabBar::setItems(std::vector<Ref<UITabBarItem>> items)
{
    items_ = std::move(items);
    selected_ = items_.empty() ? nullptr : items_.front().get();
    setNeedsDisplay();
}

void UITabBar::touchEnded(CGPoint point)
{
    if (items_.empty() || !selectAction_)
        return;
    auto index = static_cast<std::size_t>(point.x / (bounds().size.width / static_cast<double>(items_.size())));
    if (index < items_.size())
        selectAction_(index);
}

std::string UITabBar::describeContents() const
{
    std::string text;
    for (const auto& item : items_) {
        std::string title = item->title() ? item->title()->text() : "";
        if (item.get() == selected_)
            title = "*" + title + "*";
        text += (text.empty() ? "" : " | ") + title;
    }
    return text;
}
