#include "kit/ui/UIHintOverlayView.h"

UIHintOverlayView::UIHintOverlayView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::colorWithWhite(0.15, 0.9));
    layer()->setCornerRadius(8);
    layer()->setMasksToBounds(true);
    auto text = makeRef<UITextView>(bounds());
    text->setEditable(false);
    text->setUserInteractionEnabled(false);
    text->setBackgroundColor(UIColor::clearColor());
    text->setTextColor(UIColor::whiteColor());
    text->setFont(UIFont::systemFontOfSize(14));
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setTextView(text);
}

void UIHintOverlayView::setTextView(Ref<UITextView> textView)
{
    if (textView_)
        textView_->removeFromSuperview();
    textView_ = std::move(textView);
    if (textView_)
        addSubview(textView_);
}

Ref<UIHintOverlayView> UIHintOverlayView::hintViewWithText(Ref<NSString> text)
{
    auto hint = makeRef<UIHintOverlayView>(CGRectMake(0, 0, 300, 44));
    hint->textView()->setText(std::move(text));
    return hint;
}
