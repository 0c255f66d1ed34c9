#include "platform/ui/UIActionSheet.h"

UIActionSheet::UIActionSheet(Ref<NSString> title, UIActionSheetDelegate* delegate, Ref<NSString> cancelButtonTitle,
                             Ref<NSString> destructiveButtonTitle, std::vector<Ref<NSString>> otherButtonTitles)
    : UIPrompt("action sheet"), title_(std::move(title)), delegate_(delegate)
{
    destructiveButtonIndex_ = addButtonWithTitle(std::move(destructiveButtonTitle));
    for (auto& buttonTitle : otherButtonTitles)
        addButtonWithTitle(std::move(buttonTitle));
    cancelButtonIndex_ = addButtonWithTitle(std::move(cancelButtonTitle));
}

void UIActionSheet::showInView(UIView* view)
{
    view_ = view;
    item_ = nullptr;
    present();
}

void UIActionSheet::showFromBarButtonItem(UIBarButtonItem* item, bool)
{
    view_ = nullptr;
    item_ = item;
    present();
}

void UIActionSheet::showFromRect(CGRect, UIView* view, bool) { showInView(view); }

void UIActionSheet::dismissWithClickedButtonIndex(long buttonIndex, bool)
{
    Ref<UIActionSheet> keep(this);  // the presenter lets go of it in withdraw
    if (withdraw() && delegate_)
        delegate_->actionSheet_didDismissWithButtonIndex(this, buttonIndex);
}

void UIActionSheet::clickedButtonAtIndex(long buttonIndex)
{
    if (!delegate_)
        return;
    delegate_->actionSheet_clickedButtonAtIndex(this, buttonIndex);
    delegate_->actionSheet_didDismissWithButtonIndex(this, buttonIndex);
}
