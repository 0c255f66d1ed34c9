#include "platform/ui/UITabBar.h"

#include "platform/ui/UIFlatStyle.h"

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

void UITabBar::drawRect(CGRect rect)
{
    UIFlatStyle::bar(rect, UIBarStyleDefault, UIBarEdge::bottom);
    if (items_.empty())
        return;
    const double width = rect.size.width / static_cast<double>(items_.size());
    Ref<UIFont> font = UIFont::systemFontOfSize(10);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const UITabBarItem* item = items_[i].get();
        const CGRect slot{{rect.origin.x + width * static_cast<double>(i), rect.origin.y}, {width, rect.size.height}};
        const UIFlatStyle::Color color = item == selected_ ? UIFlatStyle::tint : UIFlatStyle::dimText;
        if (UIImage* image = item->image()) {
            const CGSize size = image->size();
            image->drawInRect({{CGRectGetMidX(slot) - size.width / 2, slot.origin.y + 4}, size});
        } else {
            UIFlatStyle::fill({{CGRectGetMidX(slot) - 12, slot.origin.y + 6}, {24, 24}}, color, 5);
        }
        if (item->title())
            UIFlatStyle::text(item->title()->text(), {{slot.origin.x, slot.origin.y + 33}, {width, 14}}, font.get(),
                              color, NSTextAlignmentCenter);
        if (item->badgeValue()) {
            const CGRect badge{{CGRectGetMidX(slot) + 6, slot.origin.y + 2}, {20, 18}};
            UIFlatStyle::fill(badge, {1, 0.23, 0.19}, 9);
            UIFlatStyle::text(item->badgeValue()->text(), badge, font.get(), {1, 1, 1}, NSTextAlignmentCenter);
        }
    }
}
