#pragma once

#include <vector>

#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UIPrompt.h"
#include "platform/ui/UITextField.h"

enum UIAlertViewStyle : int {
    UIAlertViewStyleDefault = 0,
    UIAlertViewStylePlainTextInput = 1,
};

// A modal message with buttons. The cancel button, when there is one, has
// index 0 and the other buttons follow in order.
class UIAlertView : public UIPrompt {
public:
    // `delegate` is not retained. Null titles are left out.
    UIAlertView(Ref<NSString> title, Ref<NSString> message, UIAlertViewDelegate* delegate,
                Ref<NSString> cancelButtonTitle, std::vector<Ref<NSString>> otherButtonTitles);

    NSString* title() const noexcept { return title_.get(); }
    NSString* message() const noexcept { return message_.get(); }
    UIAlertViewDelegate* delegate() const noexcept { return delegate_; }
    // -1 without a cancel button.
    long cancelButtonIndex() const noexcept { return cancelButtonIndex_; }

    void show() { present(); }

    UIAlertViewStyle alertViewStyle() const noexcept { return style_; }
    // The plain-text style brings one text field (index 0) the user types into.
    void setAlertViewStyle(UIAlertViewStyle style);
    // Nil for an index the style has no field for.
    UITextField* textFieldAtIndex(long index) const;

private:
    void clickedButtonAtIndex(long buttonIndex) override;

    const Ref<NSString> title_;
    const Ref<NSString> message_;
    UIAlertViewDelegate* const delegate_;
    long cancelButtonIndex_ = -1;
    UIAlertViewStyle style_ = UIAlertViewStyleDefault;
    Ref<UITextField> textField_;
};
