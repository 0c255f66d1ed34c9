#include "platform/ui/UITextField.h"

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

UITextField::UITextField(CGRect frame) : UIControl(frame), UITextContent(*this, NoText::emptyString)
{
    setOpaque(false);
}

void UITextField::setPlaceholder(Ref<NSString> placeholder)
{
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

bool UITextField::canBecomeFirstResponder() const
{
    return isEnabled() && (!delegate_ || delegate_->textFieldShouldBeginEditing(const_cast<UITextField*>(this)));
}

void UITextField::insertText(const std::string& text)
{
    setText(NSString::stringWithUTF8String((this->text()->text() + text).c_str()));
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::insertNewline()
{
    if (delegate_)
        delegate_->textFieldShouldReturn(this);
}

std::string UITextField::describeContents() const
{
    if (!text()->text().empty())
        return "\"" + text()->text() + "\"";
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

void UITextField::drawRect(CGRect rect)
{
    if (borderStyle_ == UITextBorderStyleRoundedRect)
        UIFlatStyle::stroke(rect, UIFlatStyle::hairline, 1, 5);
    else if (borderStyle_ != UITextBorderStyleNone)
        UIFlatStyle::stroke(rect, UIFlatStyle::dimText, 1);
    const CGRect inner = borderStyle_ == UITextBorderStyleNone ? rect : CGRectInset(rect, 7, 0);
    if (!text()->text().empty()) {
        const UIColor* ink = textColor();
        UIFlatStyle::text(text()->text(), inner, font(), {ink->red(), ink->green(), ink->blue(), ink->alpha()},
                          textAlignment());
    } else if (placeholder_) {
        // The placeholder's rectangle is one line high, in the middle.
        const double line = UIStringDrawing::sizeWithFont(placeholder_->text(), font()).height;
        drawPlaceholderInRect({{inner.origin.x, CGRectGetMidY(inner) - line / 2}, {inner.size.width, line}});
    }
}

void UITextField::drawPlaceholderInRect(CGRect rect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !placeholder_)
        return;
    CGContextSetRGBFillColor(context, UIFlatStyle::dimText.r, UIFlatStyle::dimText.g, UIFlatStyle::dimText.b, 1);
    UIStringDrawing::drawInRect(placeholder_->text(), rect, font(), NSLineBreakByTruncatingTail, textAlignment());
}
