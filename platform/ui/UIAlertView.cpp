#include "platform/ui/UIAlertView.h"

UIAlertView::UIAlertView(Ref<NSString> title, Ref<NSString> message, UIAlertViewDelegate* delegate,
                         Ref<NSString> cancelButtonTitle, std::vector<Ref<NSString>> otherButtonTitles)
    : UIPrompt("alert"), title_(std::move(title)), message_(std::move(message)), delegate_(delegate)
{
    cancelButtonIndex_ = addButtonWithTitle(std::move(cancelButtonTitle));
    for (auto& buttonTitle : otherButtonTitles)
        addButtonWithTitle(std::move(buttonTitle));
}

void UIAlertView::clickedButtonAtIndex(long buttonIndex)
{
    if (delegate_)
        delegate_->alertView_clickedButtonAtIndex(this, buttonIndex);
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style)
{
    style_ = style;
    textField_ = style == UIAlertViewStylePlainTextInput ? makeRef<UITextField>(CGRectMake(0, 0, 260, 31)) : nullptr;
}

UITextField* UIAlertView::textFieldAtIndex(long index) const { return index == 0 ? textField_.get() : nullptr; }
