#pragma once

#include "app/navplan/TextNoteEditor.h"

// The remarks of a time log.
class RemarksEditor : public TextNoteEditor {
public:
    static Ref<RemarksEditor> tempController();
    RemarksEditor();

protected:
    Ref<NSString> readNote() const override;
    void writeNote(Ref<NSString> note) override;
};
