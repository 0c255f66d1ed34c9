#include "app/navplan/AircraftIdentEditor.h"

#include "app/navplan/TimeController.h"

Ref<AircraftIdentEditor> AircraftIdentEditor::tempController()
{
    return makeRef<AircraftIdentEditor>();
}

AircraftIdentEditor::AircraftIdentEditor()
    : TimeLogFieldEditor("#AircraftIdent", makeRef<UITextField>(), 31),
      aircraftField_(dynamic_cast<UITextField*>(field()))
{
    aircraftField_->setBorderStyle(UITextBorderStyleRoundedRect);
}

void AircraftIdentEditor::loadValue()
{
    const Ref<NSString> ident = timeController()->aircraftIdent();
    aircraftField_->setText(ident ? ident : NSString::stringWithUTF8String(""));
}

void AircraftIdentEditor::storeValue()
{
    NSString* text = aircraftField_->text();
    timeController()->setAircraftIdent(text ? Ref<NSString>(text) : NSString::stringWithUTF8String(""));
}
