#include "platform/ui/UISearchBar.h"

#include <algorithm>

#include "platform/ui/UIFlatStyle.h"

namespace {

constexpr CGFloat kMargin = 8;
constexpr CGFloat kFieldHeight = 28;
constexpr CGFloat kCancelWidth = 60;

}  // namespace

UISearchBar::UISearchBar(CGRect frame)
    : UIView(frame.size.height > 0 ? frame : CGRect{frame.origin, {frame.size.width, height}}),
      field_(makeRef<UITextField>()), cancelButton_(UIButton::buttonWithType(UIButtonTypeCustom))
{
    field_->setBorderStyle(UITextBorderStyleRoundedRect);
    field_->setBackgroundColor(UIColor::whiteColor());
    field_->setFont(UIFont::systemFontOfSize(14));
    field_->setDelegate(this);
    field_->addTarget(
        this,
        [this](UIControl*) {
            Ref<UISearchBar> keep(this);
            if (delegate_)
                delegate_->searchBar_textDidChange(this, text());
        },
        UIControlEventEditingChanged);
    addSubview(field_);

    cancelButton_->setTitle(NSString::stringWithUTF8String("Cancel"), UIControlStateNormal);
    // A plain word in the tint on the light bar, as the bar's own buttons are.
    constexpr UIFlatColor tint = UIFlatStyle::tint;
    cancelButton_->titleLabel()->setTextColor(UIColor::colorWithRed(tint.r, tint.g, tint.b, 1));
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelButton_->setHidden(true);
    cancelButton_->addTarget(
        this,
        [this](UIControl*) {
            Ref<UISearchBar> keep(this);
            if (delegate_)
                delegate_->searchBarCancelButtonClicked(this);
        },
        UIControlEventTouchUpInside);
    addSubview(cancelButton_);
    placeSubviews();
}

NSString* UISearchBar::text() const { return field_->text(); }

void UISearchBar::setText(Ref<NSString> text) { field_->setText(std::move(text)); }

void UISearchBar::setShowsCancelButton(bool shows)
{
    cancelButton_->setHidden(!shows);
    placeSubviews();
}

bool UISearchBar::resignFirstResponder() { return !field_->isFirstResponder() || field_->resignFirstResponder(); }

void UISearchBar::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    placeSubviews();
}

void UISearchBar::layoutSubviews() { placeSubviews(); }

void UISearchBar::placeSubviews()
{
    const CGRect b = bounds();
    const CGFloat cancel = showsCancelButton() ? kCancelWidth : 0;
    field_->setFrame({{b.origin.x + kMargin, CGRectGetMidY(b) - kFieldHeight / 2},
                      {std::max<CGFloat>(0, b.size.width - 2 * kMargin - cancel), kFieldHeight}});
    cancelButton_->setFrame({{CGRectGetMaxX(b) - kMargin - cancel, b.origin.y}, {cancel, b.size.height}});
}

CGSize UISearchBar::sizeThatFits(CGSize size) const { return {size.width, height}; }

void UISearchBar::drawRect(CGRect rect) { UIFlatStyle::bar(rect, UIBarStyleDefault, UIBarEdge::top); }

bool UISearchBar::textFieldShouldBeginEditing(UITextField*)
{
    return !delegate_ || delegate_->searchBarShouldBeginEditing(this);
}

void UISearchBar::textFieldDidBeginEditing(UITextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidBeginEditing(this);
}

void UISearchBar::textFieldDidEndEditing(UITextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidEndEditing(this);
}

bool UISearchBar::textFieldShouldReturn(UITextField*)
{
    Ref<UISearchBar> keep(this);
    if (delegate_)
        delegate_->searchBarSearchButtonClicked(this);
    return true;
}
