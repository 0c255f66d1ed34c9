#include "platform/ui/UINavigationBar.h"

#include "platform/ui/UIFlatStyle.h"

#include <algorithm>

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

double UINavigationBar::sideWidth(bool leftSide, UIFont* buttonFont) const
{
    constexpr double margin = 8;
    if (!leftSide) {
        UIBarButtonItem* right = topItem_->rightBarButtonItem();
        return right ? 2 * margin + UIStringDrawing::sizeWithFont(right->displayText(), buttonFont).width : margin;
    }
    if (UIBarButtonItem* left = topItem_->leftBarButtonItem())
        return 2 * margin + UIStringDrawing::sizeWithFont(left->displayText(), buttonFont).width;
    if (backItem_ && !topItem_->hidesBackButton())
        return 18 + margin + UIStringDrawing::sizeWithFont(backTitle(buttonFont), buttonFont).width;
    return margin;
}

std::string UINavigationBar::backTitle(UIFont* buttonFont) const
{
    // A previous title too long for the button's third of the bar reads "Back", as on the device.
    const std::string title = backItem_->title() ? backItem_->title()->text() : "";
    const bool fits = !title.empty() && UIStringDrawing::sizeWithFont(title, buttonFont).width <= bounds().size.width / 3 - 18;
    return fits ? title : "Back";
}

void UINavigationBar::drawRect(CGRect rect)
{
    UIFlatStyle::bar(rect, barStyle(), UIBarEdge::top);
    const bool black = barStyle() != UIBarStyleDefault;
    if (!topItem_)
        return;
    const double third = rect.size.width / 3;
    const UIFlatStyle::Color titleColor = black ? UIFlatStyle::Color{1, 1, 1} : UIFlatStyle::ink;
    const UIFlatStyle::Color buttonColor = black ? UIFlatStyle::Color{1, 1, 1} : UIFlatStyle::tint;
    Ref<UIFont> buttonFont = UIFont::systemFontOfSize(17);
    if (topItem_->title()) {
        // The title is centred in the room the buttons leave on both sides;
        // when that is too narrow it takes all the room between them.
        Ref<UIFont> titleFont = UIFont::boldSystemFontOfSize(17);
        const std::string& title = topItem_->title()->text();
        const double left = sideWidth(true, buttonFont.get()), right = sideWidth(false, buttonFont.get());
        const double side = std::max(left, right);
        const bool fits = UIStringDrawing::sizeWithFont(title, titleFont.get()).width <= rect.size.width - 2 * side;
        const CGRect room = fits ? CGRect{{side, 0}, {rect.size.width - 2 * side, rect.size.height}}
                                 : CGRect{{left, 0}, {std::max(0.0, rect.size.width - left - right), rect.size.height}};
        UIFlatStyle::text(title, room, titleFont.get(), titleColor, NSTextAlignmentCenter);
    }
    if (UIBarButtonItem* left = topItem_->leftBarButtonItem())
        UIFlatStyle::text(left->displayText(), {{8, 0}, {third - 8, rect.size.height}}, buttonFont.get(), buttonColor,
                          NSTextAlignmentLeft);
    else if (backItem_ && !topItem_->hidesBackButton()) {
        UIFlatStyle::chevron({{4, 0}, {12, rect.size.height}}, buttonColor, true);
        UIFlatStyle::text(backTitle(buttonFont.get()), {{18, 0}, {third - 18, rect.size.height}}, buttonFont.get(),
                          buttonColor, NSTextAlignmentLeft);
    }
    if (UIBarButtonItem* right = topItem_->rightBarButtonItem())
        UIFlatStyle::text(right->displayText(), {{2 * third, 0}, {third - 8, rect.size.height}}, buttonFont.get(),
                          buttonColor, NSTextAlignmentRight);
}
