#include "platform/ui/UIToolbar.h"

#include "platform/ui/UIFlatStyle.h"

namespace {

constexpr CGFloat margin = 6;
constexpr CGFloat textItemWidth = 60;

}  // namespace

void UIToolbar::setItems(std::vector<Ref<UIBarButtonItem>> items, bool)
{
    for (const auto& item : items_)
        if (item->customView() && item->customView()->superview() == this)
            item->customView()->removeFromSuperview();
    items_ = std::move(items);
    for (const auto& item : items_)
        if (item->customView())
            addSubview(Ref<UIView>(item->customView()));
    setNeedsLayout();
    setNeedsDisplay();
}

std::vector<CGRect> UIToolbar::itemFrames() const
{
    CGSize size = bounds().size;
    auto widthOf = [](const UIBarButtonItem* item) {
        if (item->customView())
            return item->customView()->frame().size.width;
        if (item->width() > 0 || item->isSpace())
            return item->width();
        return item->image() ? item->image()->size().width + 10 : textItemWidth;
    };
    CGFloat used = margin;
    int flexible = 0;
    for (const auto& item : items_) {
        used += widthOf(item.get()) + margin;
        if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace)
            ++flexible;
    }
    CGFloat share = flexible ? std::max<CGFloat>(0, size.width - used) / flexible : 0;
    std::vector<CGRect> frames;
    CGFloat x = margin;
    for (const auto& item : items_) {
        CGFloat width = widthOf(item.get());
        if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace)
            width += share;
        CGFloat itemHeight = item->customView() ? item->customView()->frame().size.height : size.height - 2 * margin;
        frames.push_back({{x, (size.height - itemHeight) / 2}, {width, itemHeight}});
        x += width + margin;
    }
    return frames;
}

void UIToolbar::layoutSubviews()
{
    std::vector<CGRect> frames = itemFrames();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (UIView* custom = items_[i]->customView())
            custom->setFrame(frames[i]);
}

void UIToolbar::touchEnded(CGPoint point)
{
    std::vector<CGRect> frames = itemFrames();
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]->isSpace() && CGRectContainsPoint(frames[i], point)) {
            items_[i]->tap();
            return;
        }
}

std::string UIToolbar::describeContents() const
{
    std::string text;
    for (const auto& item : items_) {
        if (item->isSpace())
            continue;
        text += (text.empty() ? "[" : " [") + item->displayText() + "]";
    }
    return text;
}

void UIToolbar::drawRect(CGRect rect)
{
    UIFlatStyle::bar(rect, barStyle(), UIBarEdge::bottom);
    const std::vector<CGRect> frames = itemFrames();
    Ref<UIFont> font = UIFont::systemFontOfSize(15);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const UIBarButtonItem* item = items_[i].get();
        if (item->customView() || item->isSpace())
            continue;
        if (UIImage* image = item->image()) {
            const CGSize size = image->size();
            image->drawInRect({{CGRectGetMidX(frames[i]) - size.width / 2, CGRectGetMidY(frames[i]) - size.height / 2},
                               size});
        } else {
            UIFlatStyle::text(item->displayText(), frames[i], font.get(),
                              item->isEnabled() ? UIFlatStyle::tint : UIFlatStyle::dimText, NSTextAlignmentCenter);
        }
    }
}
