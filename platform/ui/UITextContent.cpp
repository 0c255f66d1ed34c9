#include "platform/ui/UITextContent.h"

#include "platform/ui/UIView.h"

UITextContent::UITextContent(UIView& view, NoText noText) : view_(view), noText_(noText)
{
    if (noText_ == NoText::emptyString)
        text_ = NSString::stringWithUTF8String("");
}

void UITextContent::setText(Ref<NSString> text)
{
    text_ = text || noText_ == NoText::null ? std::move(text) : NSString::stringWithUTF8String("");
    view_.setNeedsDisplay();
}

void UITextContent::setFont(Ref<UIFont> font)
{
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    view_.setNeedsDisplay();
}

void UITextContent::setTextColor(Ref<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    view_.setNeedsDisplay();
}

void UITextContent::setTextAlignment(NSTextAlignment alignment)
{
    alignment_ = alignment;
    view_.setNeedsDisplay();
}
