#include "platform/ui/UILabel.h"

#include "platform/ui/UIFlatStyle.h"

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

void UILabel::drawRect(CGRect rect)
{
    if (!text_ || !textColor_)
        return;
    textColor_->setFill();
    const CGSize line = UIStringDrawing::sizeWithFont(text_->text(), font_.get());
    // A single line sits in the middle of the label, as on the device.
    if (numberOfLines_ == 1)
        rect = {{rect.origin.x, rect.origin.y + (rect.size.height - line.height) / 2}, {rect.size.width, line.height}};
    UIStringDrawing::drawInRect(text_->text(), rect, font_.get(), lineBreakMode_, alignment_);
}
