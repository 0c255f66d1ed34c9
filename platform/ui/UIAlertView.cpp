#include "platform/ui/UIAlertView.h"

#include <string>

#include "platform/foundation/NSException.h"
#include "platform/ui/AlertPresenter.h"

UIAlertView::UIAlertView(Ref<NSString> title, Ref<NSString> message, UIAlertViewDelegate* delegate,
                         Ref<NSString> cancelButtonTitle, std::vector<Ref<NSString>> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate)
{
    if (cancelButtonTitle) {
        cancelButtonIndex_ = 0;
        buttonTitles_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& buttonTitle : otherButtonTitles)
        if (buttonTitle)
            buttonTitles_.push_back(std::move(buttonTitle));
}

NSString* UIAlertView::buttonTitleAtIndex(long buttonIndex) const
{
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons())
        throw NSException(NSRangeException, "the alert has no button " + std::to_string(buttonIndex));
    return buttonTitles_[static_cast<std::size_t>(buttonIndex)].get();
}

void UIAlertView::show()
{
    if (visible_)
        return;
    visible_ = true;
    AlertPresenter::sharedPresenter()->present(this);
}

void UIAlertView::tapButtonAtIndex(long buttonIndex)
{
    buttonTitleAtIndex(buttonIndex);  // the range check
    if (!visible_)
        return;
    Ref<UIAlertView> keep(this);  // the presenter lets go of it below
    visible_ = false;
    AlertPresenter::sharedPresenter()->dismiss(this);
    if (delegate_)
        delegate_->alertView_clickedButtonAtIndex(this, buttonIndex);
}
