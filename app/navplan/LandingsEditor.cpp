#include "app/navplan/LandingsEditor.h"

#include "app/navplan/TimeController.h"

namespace {

Ref<UITextField> numberField()
{
    Ref<UITextField> field = makeRef<UITextField>();
    field->setKeyboardType(UIKeyboardTypeNumberPad);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    return field;
}

}  // namespace

Ref<LandingsEditor> LandingsEditor::tempController()
{
    return makeRef<LandingsEditor>();
}

LandingsEditor::LandingsEditor() : LandingsEditor("#Edit landings count", numberField(), 31) {}

LandingsEditor::LandingsEditor(std::string headerKey, Ref<UIView> field, double fieldHeight)
    : TimeLogFieldEditor(std::move(headerKey), field, fieldHeight), landingsField_(dynamic_cast<UITextField*>(field.get()))
{
}

void LandingsEditor::loadValue()
{
    landingsField_->setText(NSString::stringWithUTF8String(
        std::to_string(timeController()->landingCount()).c_str()));
}

void LandingsEditor::storeValue()
{
    // Kept as typed, a negative count too (shown back as that number).
    timeController()->setLandingCount(static_cast<int>(integerValue(landingsField_->text())));
}
