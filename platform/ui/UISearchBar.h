#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UISearchBarDelegate.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIView.h"

// A bar with one field for a search text and, when asked, a cancel button.
// The field takes the keyboard on a tap; typing changes the text, the return
// key is the keyboard's search key.
class UISearchBar : public UIView, private UITextFieldDelegate {
public:
    static constexpr CGFloat height = 44;

    explicit UISearchBar(CGRect frame = CGRectZero);

    NSString* text() const;
    // Set by code: the delegate hears no change.
    void setText(Ref<NSString> text);
    NSString* placeholder() const { return field_->placeholder(); }
    void setPlaceholder(Ref<NSString> placeholder) { field_->setPlaceholder(std::move(placeholder)); }
    bool showsCancelButton() const noexcept { return !cancelButton_->isHidden(); }
    void setShowsCancelButton(bool shows);
    UISearchBarDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UISearchBarDelegate* delegate) noexcept { delegate_ = delegate; }
    // The field that holds the text and the keyboard.
    UITextField* searchField() const noexcept { return field_.get(); }
    UIButton* cancelButton() const noexcept { return cancelButton_.get(); }

    bool isFirstResponder() const noexcept { return field_->isFirstResponder(); }
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    // The field gives the keyboard up.
    bool resignFirstResponder() override;

    void setFrame(CGRect frame) override;
    void layoutSubviews() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(CGRect rect) override;

private:
    // The field and the button follow the bar at once, so a tap finds them before the first render.
    void placeSubviews();
    bool textFieldShouldBeginEditing(UITextField*) override;
    void textFieldDidBeginEditing(UITextField*) override;
    void textFieldDidEndEditing(UITextField*) override;
    bool textFieldShouldReturn(UITextField*) override;

    Ref<UITextField> field_;
    Ref<UIButton> cancelButton_;
    UISearchBarDelegate* delegate_ = nullptr;
};
