/*
 * Builds a table row with a caption on the left and an editable field beside it, and passes the
 * field's content in and out as std::string.
 */
#include "app/aerodata/TextFieldCell.h"

#include "platform/foundation/NSString.h"

TextFieldCell::TextFieldCell(const std::string& caption, UITextFieldDelegate* delegate)
    : UITableViewCell(UITableViewCellStyleDefault, "")
{
    // Keeps a tap on the row from highlighting it.
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    caption_ = makeRef<UILabel>(CGRectMake(10, 11, 100, 22));
    caption_->setTag(1);
    caption_->setText(NSString::stringWithUTF8String(caption.c_str()));
    // Starts 5 points after the caption, which ends at 10 + 100 = 110.
    field_ = makeRef<UITextField>(CGRectMake(115, 7, 175, 30));
    field_->setBorderStyle(UITextBorderStyleRoundedRect);
    field_->setDelegate(delegate);
    contentView()->addSubview(caption_);
    contentView()->addSubview(field_);
}

std::string TextFieldCell::text() const { return field_->text() ? field_->text()->text() : std::string(); }

void TextFieldCell::setText(const std::string& text) { field_->setText(NSString::stringWithUTF8String(text.c_str())); }
