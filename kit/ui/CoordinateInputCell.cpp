/*
 * Copies the field's text into the dictionary after an input is set and when editing ends,
 * provided dictionary and key are both set.
 */
#include "kit/ui/CoordinateInputCell.h"

void CoordinateInputCell::setInput(Ref<NSObject> object)
{
    UITextInputCell::setInput(std::move(object));
    store();
}

void CoordinateInputCell::textFieldDidEndEditing(UITextField*) { store(); }

void CoordinateInputCell::store()
{
    if (storage_ && storageKey_)
        storage_->setObject(NSString::stringWithUTF8String(textField()->text()->UTF8String()), storageKey_);
}
