#pragma once

#include "app/navplan/TimeLogFieldEditor.h"

// The landing count of a time log. The integer the text starts with is
// stored, without bounds: a negative entry is kept as it is.
class LandingsEditor : public TimeLogFieldEditor {
public:
    static Ref<LandingsEditor> tempController();
    LandingsEditor();

    UITextField* landingsField() const { return landingsField_; }

protected:
    // For the text editors built on this one: their own field and header.
    LandingsEditor(std::string headerKey, Ref<UIView> field, double fieldHeight);

    void loadValue() override;
    void storeValue() override;

private:
    UITextField* const landingsField_;
};
