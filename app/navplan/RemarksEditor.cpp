#include "app/navplan/RemarksEditor.h"

#include "app/navplan/TimeController.h"

Ref<RemarksEditor> RemarksEditor::tempController()
{
    return makeRef<RemarksEditor>();
}

RemarksEditor::RemarksEditor() : TextNoteEditor("#Remark", "#Edit remarks") {}

Ref<NSString> RemarksEditor::readNote() const
{
    return timeController()->getTheRemark();
}

void RemarksEditor::writeNote(Ref<NSString> note)
{
    timeController()->storeRemarks(std::move(note));
}
