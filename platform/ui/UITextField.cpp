#include "platform/ui/UITextField.h"

UITextField::UITextField(CGRect frame) : UIControl(frame) { setOpaque(false); }

void UITextField::setText(Ref<NSString> text)
{
    text_ = text ? std::move(text) : NSString::stringWithUTF8String("");
    setNeedsDisplay();
}

void UITextField::setPlaceholder(Ref<NSString> placeholder)
{
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void UITextField::setFont(Ref<UIFont> font)
{
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UITextField::setTextColor(Ref<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

bool UITextField::canBecomeFirstResponder() const
{
    return isEnabled() && (!delegate_ || delegate_->textFieldShouldBeginEditing(const_cast<UITextField*>(this)));
}

void UITextField::insertText(const std::string& text)
{
    setText(NSString::stringWithUTF8String((text_->text() + text).c_str()));
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::insertNewline()
{
    if (delegate_)
        delegate_->textFieldShouldReturn(this);
}

std::string UITextField::describeContents() const
{
    if (!text_->text().empty())
        return "\"" + text_->text() + "\"";
    return placeholder_ ? "(" + placeholder_->text() + ")" : std::string();
}

void UITextField::tapped(CGPoint) { becomeFirstResponder(); }

void UITextField::didBecomeFirstResponder()
{
    Ref<UITextField> keep(this);
    if (delegate_)
        delegate_->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
}

void UITextField::didResignFirstResponder()
{
    Ref<UITextField> keep(this);
    if (delegate_)
        delegate_->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
}
