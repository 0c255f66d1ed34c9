#pragma once

#include "kit/ui/UITextInputCell.h"
#include "platform/foundation/NSMutableDictionary.h"

// A form cell that keeps its text, unread, in a plain dictionary under a key
// instead of a document; it colours nothing.
class CoordinateInputCell : public UITextInputCell {
public:
    using UITextInputCell::UITextInputCell;

    NSMutableDictionary* storage() const noexcept { return storage_.get(); }
    void setStorage(Ref<NSMutableDictionary> storage) noexcept { storage_ = std::move(storage); }
    NSString* storageKey() const noexcept { return storageKey_.get(); }
    void setStorageKey(Ref<NSString> key) noexcept { storageKey_ = std::move(key); }

    void setInput(Ref<NSObject> object) override;
    void textFieldDidEndEditing(UITextField* field) override;

private:
    void store();

    Ref<NSMutableDictionary> storage_;
    Ref<NSString> storageKey_;
};
