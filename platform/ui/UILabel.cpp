#include "platform/ui/UILabel.h"

UILabel::UILabel(CGRect frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UILabel::setText(Ref<NSString> text)
{
    text_ = std::move(text);
    setNeedsDisplay();
}

void UILabel::setFont(Ref<UIFont> font)
{
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
}

void UILabel::setTextColor(Ref<UIColor> color)
{
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

std::string UILabel::describeContents() const { return text_ ? "\"" + text_->text() + "\"" : std::string(); }
