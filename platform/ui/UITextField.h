#pragma once

#include "platform/foundation/NSString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextContent.h"

class UITextField;

class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(UITextField*) { return true; }
    virtual void textFieldDidBeginEditing(UITextField*) {}
    virtual void textFieldDidEndEditing(UITextField*) {}
    virtual bool textFieldShouldReturn(UITextField*) { return true; }
};

enum UIKeyboardType : int {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeNumberPad = 4,
};

enum UITextBorderStyle : int {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

// A single line of editable text. A tap gives it the keyboard; typed text is
// appended; the return key asks the delegate.
class UITextField : public UIControl, public UITextContent {
public:
    explicit UITextField(CGRect frame = CGRectZero);

    NSString* placeholder() const noexcept { return placeholder_.get(); }
    void setPlaceholder(Ref<NSString> placeholder);
    UIKeyboardType keyboardType() const noexcept { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) noexcept { keyboardType_ = type; }
    UITextBorderStyle borderStyle() const noexcept { return borderStyle_; }
    void setBorderStyle(UITextBorderStyle style) noexcept { borderStyle_ = style; }
    UITextFieldDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UITextFieldDelegate* delegate) noexcept { delegate_ = delegate; }
    bool isEditing() const noexcept { return isFirstResponder(); }

    bool canBecomeFirstResponder() const override;
    void insertText(const std::string& text) override;
    void insertNewline() override;
    void drawRect(CGRect rect) override;
    // The placeholder of an empty field, in a dim colour.
    virtual void drawPlaceholderInRect(CGRect rect);
    std::string describeContents() const override;

protected:
    void tapped(CGPoint point) override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    Ref<NSString> placeholder_;
    UIKeyboardType keyboardType_ = UIKeyboardTypeDefault;
    UITextBorderStyle borderStyle_ = UITextBorderStyleNone;
    UITextFieldDelegate* delegate_ = nullptr;
};
