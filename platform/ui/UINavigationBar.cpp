#include "platform/ui/UINavigationBar.h"

void UINavigationBar::setBarStyle(UIBarStyle style)
{
    barStyle_ = style;
    setNeedsDisplay();
}

void UINavigationBar::setItems(Ref<UINavigationItem> top, Ref<UINavigationItem> back)
{
    topItem_ = std::move(top);
    backItem_ = std::move(back);
    setNeedsDisplay();
}

std::string UINavigationBar::describeContents() const
{
    std::string text;
    if (backItem_ && topItem_ && !topItem_->hidesBackButton() && !topItem_->leftBarButtonItem())
        text += "< " + std::string(backItem_->title() ? backItem_->title()->text() : "Back") + " | ";
    if (topItem_ && topItem_->leftBarButtonItem())
        text += "[" + topItem_->leftBarButtonItem()->displayText() + "] ";
    if (topItem_ && topItem_->title())
        text += topItem_->title()->text();
    if (topItem_ && topItem_->rightBarButtonItem())
        text += " [" + topItem_->rightBarButtonItem()->displayText() + "]";
    return text;
}

void UINavigationBar::touchEnded(CGPoint point)
{
    if (!topItem_)
        return;
    CGFloat third = bounds().size.width / 3;
    if (point.x < third) {
        if (UIBarButtonItem* left = topItem_->leftBarButtonItem())
            left->tap();
        else if (backItem_ && !topItem_->hidesBackButton() && backAction_)
            backAction_();
    } else if (point.x >= 2 * third) {
        if (UIBarButtonItem* right = topItem_->rightBarButtonItem())
            right->tap();
    }
}
