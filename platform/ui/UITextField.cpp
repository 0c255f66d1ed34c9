#include "platform/ui/UITextField.h"

#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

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

void UITextField::drawRect(CGRect rect)
{
    if (borderStyle_ == UITextBorderStyleRoundedRect)
        UIFlatStyle::stroke(rect, UIFlatStyle::hairline, 1, 5);
    else if (borderStyle_ != UITextBorderStyleNone)
        UIFlatStyle::stroke(rect, UIFlatStyle::dimText, 1);
    const CGRect inner = borderStyle_ == UITextBorderStyleNone ? rect : CGRectInset(rect, 7, 0);
    if (!text_->text().empty()) {
        const UIFlatStyle::Color color = textColor_ ? UIFlatStyle::Color{textColor_->red(), textColor_->green(),
                                                                          textColor_->blue(), textColor_->alpha()}
                                                    : UIFlatStyle::ink;
        UIFlatStyle::text(text_->text(), inner, font_.get(), color, alignment_);
    } else if (placeholder_) {
        // The placeholder's rectangle is one line high, in the middle.
        const double line = UIStringDrawing::sizeWithFont(placeholder_->text(), font_.get()).height;
        drawPlaceholderInRect({{inner.origin.x, CGRectGetMidY(inner) - line / 2}, {inner.size.width, line}});
    }
}

void UITextField::drawPlaceholderInRect(CGRect rect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !placeholder_)
        return;
    CGContextSetRGBFillColor(context, UIFlatStyle::dimText.r, UIFlatStyle::dimText.g, UIFlatStyle::dimText.b, 1);
    UIStringDrawing::drawInRect(placeholder_->text(), rect, font_.get(), NSLineBreakByTruncatingTail, alignment_);
}
