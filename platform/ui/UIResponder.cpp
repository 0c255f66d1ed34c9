#include "platform/ui/UIResponder.h"

#include "platform/ui/UIApplication.h"

namespace {
UIResponder* firstResponder = nullptr;
}

UIResponder::~UIResponder()
{
    if (firstResponder == this) {
        firstResponder = nullptr;
        UIApplication::sharedApplication()->keyboardDidChange(false);
    }
}

UIResponder* UIResponder::currentFirstResponder() noexcept { return firstResponder; }

bool UIResponder::becomeFirstResponder()
{
    if (firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (firstResponder && !firstResponder->resignFirstResponder())
        return false;
    firstResponder = this;
    didBecomeFirstResponder();
    UIApplication::sharedApplication()->keyboardDidChange(true);
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (firstResponder != this)
        return true;
    if (!canResignFirstResponder())
        return false;
    firstResponder = nullptr;
    didResignFirstResponder();
    if (!firstResponder)
        UIApplication::sharedApplication()->keyboardDidChange(false);
    return true;
}

void UIResponder::insertText(const std::string&) {}

void UIResponder::insertNewline() {}
