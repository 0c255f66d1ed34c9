#pragma once

#include "app/navplan/TimeLogFieldEditor.h"

// The aircraft identification of a time log, stored as typed (an emptied
// field stores the empty text).
class AircraftIdentEditor : public TimeLogFieldEditor {
public:
    static Ref<AircraftIdentEditor> tempController();
    AircraftIdentEditor();

    UITextField* aircraftField() const { return aircraftField_; }

protected:
    void loadValue() override;
    void storeValue() override;

private:
    UITextField* const aircraftField_;
};
