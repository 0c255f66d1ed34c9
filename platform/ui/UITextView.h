#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIStringDrawing.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UITextViewDelegate.h"
#include "platform/ui/UIView.h"

// Several lines of text, word-wrapped; when editable a tap gives it the
// keyboard, typed text is appended and the return key starts a new line.
class UITextView : public UIView {
public:
    explicit UITextView(CGRect frame = CGRectZero);

    NSString* text() const noexcept { return text_.get(); }
    void setText(Ref<NSString> text);
    UIFont* font() const noexcept { return font_.get(); }
    void setFont(Ref<UIFont> font);
    UIColor* textColor() const noexcept { return textColor_.get(); }
    void setTextColor(Ref<UIColor> color);
    NSTextAlignment textAlignment() const noexcept { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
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
    Ref<NSString> text_ = NSString::stringWithUTF8String("");
    Ref<UIFont> font_ = UIFont::systemFontOfSize(17);
    Ref<UIColor> textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignmentLeft;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    bool editable_ = true;
    UITextViewDelegate* delegate_ = nullptr;
};
