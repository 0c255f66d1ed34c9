#include "platform/ui/UITextView.h"

namespace {

// The margin between the view's edge and its text.
constexpr CGFloat inset = 8;

}  // namespace

UITextView::UITextView(CGRect frame) : UIView(frame) { setBackgroundColor(UIColor::whiteColor()); }

void UITextView::setText(Ref<NSString> text)
{
    text_ = text ? std::move(text) : NSString::stringWithUTF8String("");
    setNeedsDisplay();
}

void UITextView::setFont(Ref<UIFont> font)
{
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UITextView::setTextColor(Ref<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UITextView::setTextAlignment(NSTextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

bool UITextView::canBecomeFirstResponder() const
{
    return editable_ && (!delegate_ || delegate_->textViewShouldBeginEditing(const_cast<UITextView*>(this)));
}

void UITextView::insertText(const std::string& text)
{
    setText(NSString::stringWithUTF8String((text_->text() + text).c_str()));
    if (delegate_)
        delegate_->textViewDidChange(this);
}

void UITextView::insertNewline() { insertText("\n"); }

void UITextView::touchEnded(CGPoint)
{
    if (editable_)
        becomeFirstResponder();
}

void UITextView::didBecomeFirstResponder()
{
    Ref<UITextView> keep(this);
    if (delegate_)
        delegate_->textViewDidBeginEditing(this);
}

void UITextView::didResignFirstResponder()
{
    Ref<UITextView> keep(this);
    if (delegate_)
        delegate_->textViewDidEndEditing(this);
}

void UITextView::drawRect(CGRect rect)
{
    textColor_->setFill();
    UIStringDrawing::drawInRect(text_->text(), CGRectInset(rect, inset, inset), font_.get(), NSLineBreakByWordWrapping,
                                alignment_);
}

std::string UITextView::describeContents() const { return "\"" + text_->text() + "\""; }
