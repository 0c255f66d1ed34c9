#pragma once

#include "app/navplan/LandingsEditor.h"
#include "platform/ui/UITextView.h"

// A free text of a time log in a text view (the crew, the remark): the text
// is stored with the newlines at both ends removed; no landing count is read
// or written.
class TextNoteEditor : public LandingsEditor {
public:
    UITextView* remarkView() const { return remarkView_; }

    // The text without line breaks at either end; inner ones stay.
    static Ref<NSString> trimmedOfNewlines(const NSString* text);

protected:
    TextNoteEditor(const char* titleKey, const char* headerKey);

    virtual Ref<NSString> readNote() const = 0;
    virtual void writeNote(Ref<NSString> note) = 0;

    void loadValue() override;
    void storeValue() override;

private:
    const char* const titleKey_;
    UITextView* const remarkView_;
};
