#include "app/navplan/TextNoteEditor.h"

TextNoteEditor::TextNoteEditor(const char* titleKey, const char* headerKey)
    : LandingsEditor(headerKey, makeRef<UITextView>(), 120), titleKey_(titleKey),
      remarkView_(dynamic_cast<UITextView*>(field()))
{
}

Ref<NSString> TextNoteEditor::trimmedOfNewlines(const NSString* text)
{
    const std::string& whole = text ? text->text() : std::string();
    const auto isNewline = [](char c) { return c == '\n' || c == '\r'; };
    std::size_t begin = 0, end = whole.size();
    while (begin < end && isNewline(whole[begin]))
        ++begin;
    while (end > begin && isNewline(whole[end - 1]))
        --end;
    return NSString::stringWithBytes(whole.data() + begin, end - begin);
}

void TextNoteEditor::loadValue()
{
    setTitle(localized(titleKey_));
    remarkView_->setText(readNote());
}

void TextNoteEditor::storeValue()
{
    writeNote(trimmedOfNewlines(remarkView_->text()));
}
