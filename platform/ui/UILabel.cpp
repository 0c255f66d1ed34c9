#include "platform/ui/UILabel.h"

#include "platform/ui/UIFlatStyle.h"

UILabel::UILabel(CGRect frame) : UIView(frame), UITextContent(*this, NoText::null)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

std::string UILabel::describeContents() const { return text() ? "\"" + text()->text() + "\"" : std::string(); }

void UILabel::drawRect(CGRect rect)
{
    if (!text())
        return;
    textColor()->setFill();
    const CGSize line = UIStringDrawing::sizeWithFont(text()->text(), font());
    // A single line sits in the middle of the label, as on the device.
    if (numberOfLines_ == 1)
        rect = {{rect.origin.x, rect.origin.y + (rect.size.height - line.height) / 2}, {rect.size.width, line.height}};
    UIStringDrawing::drawInRect(text()->text(), rect, font(), lineBreakMode_, textAlignment());
}
