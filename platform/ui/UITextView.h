#pragma once

#include "platform/ui/UITextContent.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextViewDelegate.h"
#include "platform/ui/UIView.h"

// Several lines of text, word-wrapped; when editable a tap gives it the
// keyboard, typed text is appended and the return key starts a new line.
class UITextView : public UIView, public UITextContent {
public:
    explicit UITextView(CGRect frame = CGRectZero);

    bool isEditable() const noexcept { return editable_; }
    void setEditable(bool editable) noexcept { editable_ = editable; }
    UIKeyboardType keyboardType() const noexcept { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) noexcept { keyboardType_ = type; }
    UITextViewDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UITextViewDelegate* delegate) noexcept { delegate_ = delegate; }

    bool canBecomeFirstResponder() const override;
    void insertText(const std::string& text) override;
    void insertNewline() override;
    void touchEnded(CGPoint point) override;
    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    bool editable_ = true;
    UITextViewDelegate* delegate_ = nullptr;
};
