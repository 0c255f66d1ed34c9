#pragma once

#include "app/navplan/TextNoteEditor.h"

// The crew of a time log.
class CrewEditor : public TextNoteEditor {
public:
    static Ref<CrewEditor> tempController();
    CrewEditor();

protected:
    Ref<NSString> readNote() const override;
    void writeNote(Ref<NSString> note) override;
};
