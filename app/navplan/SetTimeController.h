#pragma once

#include "platform/foundation/NSDate.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIViewController.h"

// The time editor a time-log row opens: it is given the time to edit and
// keeps the chosen one, nil after "Delete date & time". Only what the time
// log asks of it so far; its screen waits for a date picker among the
// platform's widgets.
class SetTimeController : public UIViewController {
public:
    static Ref<SetTimeController> tempController();

    Ref<NSDate> date() const { return date_; }
    // The time the editor opens on; also the result until another is chosen.
    void setDate(Ref<NSDate> date);
    Ref<NSDate> theNewDate() const { return theNewDate_; }
    void chooseDate(Ref<NSDate> date) { theNewDate_ = std::move(date); }
    void deleteDate() { theNewDate_ = nullptr; }

private:
    Ref<NSDate> date_;
    Ref<NSDate> theNewDate_;
};
