#include "app/navplan/CrewEditor.h"

#include "app/navplan/TimeController.h"

Ref<CrewEditor> CrewEditor::tempController()
{
    return makeRef<CrewEditor>();
}

CrewEditor::CrewEditor() : TextNoteEditor("#Crew", "#Edit crew") {}

Ref<NSString> CrewEditor::readNote() const
{
    return timeController()->getTheCrew();
}

void CrewEditor::writeNote(Ref<NSString> note)
{
    timeController()->storeCrew(std::move(note));
}
