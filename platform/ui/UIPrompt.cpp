#include "platform/ui/UIPrompt.h"

#include "platform/foundation/NSException.h"
#include "platform/ui/AlertPresenter.h"

NSString* UIPrompt::buttonTitleAtIndex(long buttonIndex) const
{
    if (buttonIndex < 0 || buttonIndex >= numberOfButtons())
        throw NSException(NSRangeException, "the " + kind_ + " has no button " + std::to_string(buttonIndex));
    return buttonTitles_[static_cast<std::size_t>(buttonIndex)].get();
}

long UIPrompt::addButtonWithTitle(Ref<NSString> title)
{
    if (!title)
        return -1;
    buttonTitles_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

void UIPrompt::present()
{
    if (visible_)
        return;
    visible_ = true;
    AlertPresenter::sharedPresenter()->present(this);
}

bool UIPrompt::withdraw()
{
    if (!visible_)
        return false;
    visible_ = false;
    AlertPresenter::sharedPresenter()->dismiss(this);
    return true;
}

void UIPrompt::tapButtonAtIndex(long buttonIndex)
{
    buttonTitleAtIndex(buttonIndex);  // the range check
    Ref<UIPrompt> keep(this);         // the presenter lets go of it in withdraw
    if (withdraw())
        clickedButtonAtIndex(buttonIndex);
}
