#include "platform/ui/UITextView.h"

namespace {

// The margin between the view's edge and its text.
constexpr CGFloat inset = 8;

}  // namespace

UITextView::UITextView(CGRect frame) : UIView(frame), UITextContent(*this, NoText::emptyString)
{
    setBackgroundColor(UIColor::whiteColor());
}

bool UITextView::canBecomeFirstResponder() const
{
    return editable_ && (!delegate_ || delegate_->textViewShouldBeginEditing(const_cast<UITextView*>(this)));
}

void UITextView::insertText(const std::string& text)
{
    setText(NSString::stringWithUTF8String((this->text()->text() + text).c_str()));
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
    textColor()->setFill();
    UIStringDrawing::drawInRect(text()->text(), CGRectInset(rect, inset, inset), font(), NSLineBreakByWordWrapping,
                                textAlignment());
}

std::string UITextView::describeContents() const { return "\"" + text()->text() + "\""; }
