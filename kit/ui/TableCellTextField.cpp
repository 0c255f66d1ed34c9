/*
 * Ties the text colour to validity: editing starts in the valid colour, and ending it picks the
 * valid or invalid one.
 */
#include "kit/ui/TableCellTextField.h"

// The valid colour starts as the text colour the base class set up.
TableCellTextField::TableCellTextField(CGRect frame) : UITextField(frame), validInputColor_(textColor()) {}

void TableCellTextField::edit() { adjustTextColor(true); }

void TableCellTextField::endEditing(bool valid)
{
    adjustTextColor(valid);
    // Set again so that it is drawn again.
    Ref<NSString> placeholder(this->placeholder());
    setPlaceholder(nullptr);
    setPlaceholder(placeholder);
}

void TableCellTextField::adjustTextColor(bool valid)
{
    // Calls the base class by name, since this class's own setTextColor() ignores its argument.
    UITextField::setTextColor(valid ? validInputColor_ : invalidInputColor_);
}

void TableCellTextField::setTextColor(Ref<UIColor>) {}

void TableCellTextField::drawPlaceholderInRect(CGRect rect)
{
    if (!placeholderColor_ || !placeholder())
        return;
    placeholderColor_->setFill();
    UIStringDrawing::drawInRect(placeholder()->text(), rect, font(), NSLineBreakByWordWrapping, textAlignment());
}
