#pragma once

#include "platform/ui/UITextField.h"

// The input field of form cells: its text colour tells whether the input is
// valid and changes only that way; the placeholder is drawn in its own colour,
// or not at all without one.
class TableCellTextField : public UITextField {
public:
    explicit TableCellTextField(CGRect frame = CGRectZero);

    UIColor* validInputColor() const noexcept { return validInputColor_.get(); }
    void setValidInputColor(Ref<UIColor> color) noexcept { validInputColor_ = std::move(color); }
    UIColor* invalidInputColor() const noexcept { return invalidInputColor_.get(); }
    void setInvalidInputColor(Ref<UIColor> color) noexcept { invalidInputColor_ = std::move(color); }
    UIColor* placeholderColor() const noexcept { return placeholderColor_.get(); }
    void setPlaceholderColor(Ref<UIColor> color) noexcept { placeholderColor_ = std::move(color); }

    void edit();
    void endEditing(bool valid);
    void adjustTextColor(bool valid);
    // Does nothing: the colour follows validity (adjustTextColor).
    void setTextColor(Ref<UIColor> color) override;
    void drawPlaceholderInRect(CGRect rect) override;

private:
    Ref<UIColor> validInputColor_;
    Ref<UIColor> invalidInputColor_ = UIColor::redColor();
    Ref<UIColor> placeholderColor_ = UIColor::grayColor();
};
